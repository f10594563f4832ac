/*
 * Writes the two control tables out as one JSON text. Strings pass through appendString, which
 * escapes only quotes and backslashes, so the tables must hold no control characters.
 */
#include "game/controls.h"

namespace {

void appendString(std::string& json, const char* text) {
    json += '"';
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') json += '\\';
        json += *c;
    }
    json += '"';
}

void appendField(std::string& json, const char* name, const char* value) {
    appendString(json, name);
    json += ':';
    appendString(json, value);
}

}  // namespace

std::string controlsJson() {
    std::string json = "{\"game\":[";
    for (const Control& control : GAME_CONTROLS) {
        // Only the first entry finds '[' at the end; later ones find the '}' of their predecessor.
        if (json.back() != '[') json += ',';
        json += '{';
        appendField(json, "input", control.input);
        json += ',';
        appendField(json, "action", control.action);
        json += '}';
    }
    json += "],\"viewer\":[";
    for (const ViewerControl& control : VIEWER_CONTROLS) {
        if (json.back() != '[') json += ',';
        json += '{';
        appendField(json, "input", control.input);
        json += ',';
        appendField(json, "action", control.action);
        json += ',';
        appendField(json, "button", control.button);
        // The enum's position goes out, PAUSE as 0 and TAKE_OVER as 12, so reordering
        // ViewerCommand renumbers the commands.
        json += ",\"command\":" + std::to_string(static_cast<int>(control.command)) + '}';
    }
    return json + "]}";
}
