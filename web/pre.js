// Runs inside the generated mossfalcon.js, before the game starts.
//
// The native game reads its run variables from the environment; here they
// come from the page's address:
//   ?seed=N             MOSSFALCON_SEED
//   ?input=URL          MOSSFALCON_INPUT: the replay at URL (same site), fetched first
//   ?trace              MOSSFALCON_TRACE, written to /trace.jsonl in memory
//   ?record             MOSSFALCON_RECORD, written to /record.txt in memory
// and the page (or a test) reads the run back through Module.vesk.
// Sounds and music are decoded by Web Audio from the files in memory rather
// than preloaded as <audio> elements: Web Audio waits quietly for the first
// click or key, where an element refused playback logs an error each time.
Module.noAudioDecoding = true;

(function() {
  var params = new URLSearchParams(typeof location != 'undefined' ? location.search : '');
  var TRACE_FILE = '/trace.jsonl';
  var RECORD_FILE = '/record.txt';

  Module.preRun = [].concat(Module.preRun || [], [function() {
    if (params.has('seed')) ENV.MOSSFALCON_SEED = params.get('seed');
    if (params.has('trace')) ENV.MOSSFALCON_TRACE = TRACE_FILE;
    if (params.has('record')) ENV.MOSSFALCON_RECORD = RECORD_FILE;
    var input = params.get('input');
    if (input === null) return;
    // The game opens this path and reports a missing or bad file itself.
    var path = '/input/' + (input.replace(/.*\//, '') || 'replay.txt');
    ENV.MOSSFALCON_INPUT = path;
    FS.mkdirTree('/input');
    addRunDependency('vesk-input');
    fetch(input).then(function(response) {
      if (!response.ok) throw new Error(input + ': HTTP ' + response.status);
      return response.arrayBuffer();
    }).then(function(bytes) {
      FS.writeFile(path, new Uint8Array(bytes));
    }).catch(function(error) {
      console.warn('replay not loaded: ' + error.message);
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
    lastTrace: function() {
      var text = readText(TRACE_FILE);
      if (!text) return null;
      var lines = text.trimEnd().split('\n');
      return JSON.parse(lines[lines.length - 1]);
    },
    trace: function() { return readText(TRACE_FILE); },
    record: function() { return readText(RECORD_FILE); },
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
