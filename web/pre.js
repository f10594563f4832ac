// Runs inside the generated mossfalcon.js, before the game starts.
//
// The native game reads its run variables from the environment; here they
// come from the page's address:
//   #run=CODE           MOSSFALCON_INPUT: a run carried in the link itself
//                       (deflate-raw, then base64url), the way a page shares one
//   ?input=URL          MOSSFALCON_INPUT: the replay at URL (same site), fetched first
//   ?seed=N             MOSSFALCON_SEED
//   ?trace              keep the whole trace in the page (Module.vesk.trace())
//   ?record             record a run that is being watched too
// A game played here is always recorded (MOSSFALCON_RECORD, /record.txt in
// memory), and the trace always goes to a device that keeps only what the
// page needs: the last frame and the end of each game.
// Sounds and music are decoded by Web Audio from the files in memory rather
// than preloaded as <audio> elements: Web Audio waits quietly for the first
// click or key, where an element refused playback logs an error each time.
Module.noAudioDecoding = true;

(function() {
  var params = new URLSearchParams(typeof location != 'undefined' ? location.search : '');
  var hash = typeof location != 'undefined' ? location.hash : '';
  var TRACE_FILE = '/trace.jsonl';
  var RECORD_FILE = '/record.txt';
  var INPUT_DIR = '/input';
  var RUN_PREFIX = '#run=';
  var GAMEOVER = 5, CLEAR = 7;

  var keepTrace = params.has('trace');
  var traceLines = [];
  var pendingText = '';
  var lastLine = null;
  var latest = null;
  var outcomes = [];
  var watched = null;
  var loadError = null;

  function isEnd(state) { return state === GAMEOVER || state === CLEAR; }

  function pad(number, width) { return String(number).padStart(width, '0'); }

  // The timer as the game and the verifier write it, from frames at 60 a second.
  function timeText(playTime) {
    return pad(Math.floor(playTime / 3600), 2) + ':' + pad(Math.floor(playTime / 60) % 60, 2) + ':' +
           pad(Math.floor(playTime % 60 * 1000 / 60), 3);
  }

  function takeTraceLine(line) {
    if (keepTrace) traceLines.push(line);
    lastLine = line;
    var frame = JSON.parse(line);
    // An end screen first shown: what mossfalcon-verify prints for that game.
    if (isEnd(frame.state) && !(latest && isEnd(latest.state))) {
      var result = frame.state === CLEAR ? 'GAME CLEAR' : 'GAME OVER';
      var time = timeText(frame.playTime);
      outcomes.push({result: result, playTime: frame.playTime, time: time, frame: frame.frame,
                     line: result + ' ' + time + ' frame ' + frame.frame});
    }
    latest = {frame: frame.frame, state: frame.state, playTime: frame.playTime};
  }

  // The game writes one flushed line per frame; a long line may come in parts.
  var decoder = new TextDecoder();
  var traceDevice = {
    open: function(stream) { stream.seekable = false; },
    close: function() {},
    read: function() { return 0; },
    write: function(stream, buffer, offset, length) {
      pendingText += decoder.decode(buffer.subarray(offset, offset + length));
      var end;
      while ((end = pendingText.indexOf('\n')) >= 0) {
        takeTraceLine(pendingText.slice(0, end));
        pendingText = pendingText.slice(end + 1);
      }
      return length;
    },
  };

  // The run up to the end of the game that ended at endFrame, and one frame
  // more with nothing pressed: the verifier plays to the last line, and a
  // watched run rests on that end screen. Lines after endFrame (frame lines
  // and checks) belong to what came next.
  function cutRun(text, endFrame) {
    var kept = [];
    text.split('\n').forEach(function(line) {
      line = line.replace(/\r$/, '');
      var words = line.trim().split(/\s+/);
      var frame = words[0] === 'check' ? words[1] : words[0];
      if (/^\d+$/.test(frame) && Number(frame) > endFrame) return;
      if (words[0]) kept.push(line);
    });
    kept.push(String(endFrame + 1));
    return kept.join('\n') + '\n';
  }

  function toBase64Url(bytes) {
    var binary = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(code) {
    var binary = atob(code.replace(/-/g, '+').replace(/_/g, '/'));
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function packRun(text) {
    var stream = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return new Response(stream).arrayBuffer().then(function(buffer) {
      return toBase64Url(new Uint8Array(buffer));
    });
  }

  function unpackRun(code) {
    return Promise.resolve().then(function() {
      var stream = new Blob([fromBase64Url(code)]).stream()
                       .pipeThrough(new DecompressionStream('deflate-raw'));
      return new Response(stream).text();
    });
  }

  Module.preRun = [].concat(Module.preRun || [], [function() {
    // A major number of its own, clear of emscripten's devices (1, 5, 6, 64 up).
    var device = FS.makedev(250, 0);
    FS.registerDevice(device, traceDevice);
    FS.mkdev(TRACE_FILE, device);
    ENV.MOSSFALCON_TRACE = TRACE_FILE;
    if (params.has('seed')) ENV.MOSSFALCON_SEED = params.get('seed');
    var input = params.get('input');
    var fromLink = hash.indexOf(RUN_PREFIX) === 0;
    if (!fromLink && input === null) {
      ENV.MOSSFALCON_RECORD = RECORD_FILE;
      return;
    }
    if (params.has('record')) ENV.MOSSFALCON_RECORD = RECORD_FILE;
    // The game opens this path and reports a missing or bad file itself.
    var path = INPUT_DIR + '/' + (fromLink ? 'run.txt' : input.replace(/.*\//, '') || 'replay.txt');
    ENV.MOSSFALCON_INPUT = path;
    FS.mkdirTree(INPUT_DIR);
    addRunDependency('vesk-input');
    var text = fromLink ? unpackRun(hash.slice(RUN_PREFIX.length)) : fetch(input).then(function(response) {
      if (!response.ok) throw new Error(input + ': HTTP ' + response.status);
      return response.text();
    });
    text.then(function(run) {
      watched = run;
      FS.writeFile(path, run);
    }).catch(function(error) {
      loadError = fromLink ? 'the run in this link cannot be read' : error.message;
      console.warn('run not loaded: ' + loadError);
    }).finally(function() {
      removeRunDependency('vesk-input');
    });
  }]);

  // Browsers start sound only from a click or key. Emscripten asks on the
  // first one only, which a key the browser does not count (Escape) wastes,
  // and never again if the sound is suspended later: ask on every one until
  // the sound runs.
  if (typeof document != 'undefined') {
    ['keydown', 'mousedown', 'touchstart'].forEach(function(type) {
      document.addEventListener(type, function() {
        var context = typeof SDL != 'undefined' ? SDL.audioContext : null;
        if (context && context.state === 'suspended') context.resume();
      }, true);
    });
  }

  function readText(path) {
    try {
      return FS.readFile(path, {encoding: 'utf8'});
    } catch (error) {
      return null;
    }
  }

  Module.vesk = {
    // Frames completed (events drained) since the start.
    frames: function() {
      return runtimeInitialized ? Module['_vesk_webFrames']() : 0;
    },
    // The last line of the trace as an object, or null before the first frame.
    lastTrace: function() { return lastLine === null ? null : JSON.parse(lastLine); },
    // The whole trace, kept with ?trace only.
    trace: function() { return keepTrace && traceLines.length ? traceLines.join('\n') + '\n' : null; },
    // {frame, state, playTime} after the last frame, or null.
    state: function() { return latest; },
    // Each game ended so far: {result, playTime, time, frame, line}, where
    // line is what mossfalcon-verify prints for it.
    outcomes: function() { return outcomes.slice(); },
    record: function() { return readText(RECORD_FILE); },
    // The run being watched, as given, or null while playing.
    watched: function() { return watched; },
    loadError: function() { return loadError; },
    // The run (watched or recorded) up to the end of game `index` (default
    // the last ended), ready for the verifier; null before any game has ended.
    run: function(index) {
      var outcome = outcomes[index === undefined ? outcomes.length - 1 : index];
      var text = watched !== null ? watched : readText(RECORD_FILE);
      return outcome && text !== null ? cutRun(text, outcome.frame) : null;
    },
    // The address that plays `text`: the page's own with the run after #.
    linkTo: function(text) {
      return packRun(text).then(function(code) {
        return location.origin + location.pathname + RUN_PREFIX + code;
      });
    },
    // 'running' once a click or key on the page has let the browser play sound.
    audioState: function() {
      return typeof SDL != 'undefined' && SDL.audioContext ? SDL.audioContext.state : 'none';
    },
    // True once the game has ended: Escape, an error (its message is on the
    // console, as on standard output natively) or a crash. The frame loop
    // never returns while it sleeps, so main has returned when it is started
    // and nothing is left suspended.
    ended: function() {
      return ABORT || (calledMain && !Asyncify.currData);
    },
  };
})();
