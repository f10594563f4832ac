// Browser build only: music fades. Emscripten's SDL_mixer has no
// Mix_FadeInMusic and stops at once on Mix_FadeOutMusic, so both ramp the
// playing music's own gain here, from the music volume to silence or back.
#include <SDL_mixer.h>
#include <emscripten.h>

// Steps the gain of the music playing now every 16 ms over ms milliseconds;
// fading out ends in a halt, as SDL_mixer's does. A music halted or replaced
// meanwhile ends the ramp, and the music volume itself is never touched, so
// the next music starts at full volume.
// The body is JavaScript.
// clang-format off
EM_JS(void, rampMusic, (int ms, int fadeIn), {
    var audio = SDL.music.audio;
    if (!audio) return;
    var start = performance.now();
    var step = function() {
        if (SDL.music.audio !== audio) return;
        var t = Math.min((performance.now() - start) / ms, 1);
        var gain = SDL.music.volume * (fadeIn ? t : 1 - t);
        audio.volume = gain;  // what a music still decoding starts with
        if (audio.webAudioGainNode) audio.webAudioGainNode.gain.value = gain;
        if (t < 1) {
            setTimeout(step, 16);
        } else if (!fadeIn) {
            _Mix_HaltMusic();
        }
    };
    step();
});
// clang-format on

extern "C" int Mix_FadeInMusic(Mix_Music* music, int loops, int ms) {
    if (Mix_PlayMusic(music, loops) != 0) return -1;
    if (ms > 0) rampMusic(ms, 1);
    return 0;
}

extern "C" int Mix_FadeOutMusic(int ms) {
    if (!Mix_PlayingMusic()) return 0;
    if (ms <= 0) {
        Mix_HaltMusic();
    } else {
        rampMusic(ms, 0);
    }
    return 1;
}
