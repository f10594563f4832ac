// Runs inside the generated mossfalcon.js, before the game starts.
//
// The native game reads its run variables from the environment; here they
// come from the page's address:
//   #run=CODE           MOSSFALCON_INPUT: a run carried in the link itself
//                       (deflate-raw, then base64url), the way a page shares one
//   ?input=URL          MOSSFALCON_INPUT: the replay at URL (same site), fetched first
//   ?seed=N             MOSSFALCON_SEED
//   ?daily              MOSSFALCON_SEED: the seed of the challenge of the day
//                       of the board that serves the page (../api/daily),
//                       asked for first
//   ?trace              keep the whole trace in the page (Module.vesk.trace()),
//                       and how each traced frame slept (Module.vesk.slept())
//   ?race=ID            MOSSFALCON_RACE: race the run ID of the board that
//                       serves the page (../api/runs/ID), fetched first;
//   ?race=best          the best run kept in this browser (Module.bestRun());
//                       with a run to watch, it is watched against that run
// A game played here is always recorded (MOSSFALCON_RECORD, /record.txt in
// memory). A run given is watched with the viewer (MOSSFALCON_WATCH), which
// rests on the run's last frame rather than ending; taken over, it is
// recorded as practice (MOSSFALCON_PRACTICE, /practice.txt). The trace
// always goes to a device that keeps only its last line (all of it with
// ?trace), and each game's outcome, as the game itself
// writes it when its end screen first shows (MOSSFALCON_OUTCOMES), to one
// that keeps every outcome: the page says what the game says, and works out
// neither when a game has ended nor how its time reads.
// Sounds and music are decoded by Web Audio from the files in memory rather
// than preloaded as <audio> elements: Web Audio waits quietly for the first
// click or key, where an element refused playback logs an error each time.
Module.noAudioDecoding = true;

(function() {
  var params = new URLSearchParams(typeof location != 'undefined' ? location.search : '');
  var hash = typeof location != 'undefined' ? location.hash : '';
  var TRACE_FILE = '/trace.jsonl';
  var OUTCOMES_FILE = '/outcomes.jsonl';
  var RECORD_FILE = '/record.txt';
  var PRACTICE_FILE = '/practice.txt';
  var INPUT_DIR = '/input';
  var RUN_PREFIX = '#run=';

  var fromLink = hash.indexOf(RUN_PREFIX) === 0;
  var input = params.get('input');
  // A run given in the address is watched; only without one is a game played here.
  var watching = fromLink || input !== null;
  var keepTrace = params.has('trace');
  var traceLines = [];
  // For each line kept, how its frame waited for its time before it ran:
  // NOT_SLEPT, SLEPT, or SLEPT_LATE when the browser woke its last sleep, the
  // one that ends the wait, over a millisecond late.
  var NOT_SLEPT = 0, SLEPT = 1, SLEPT_LATE = 2;
  var traceSlept = [];
  var sleptSinceLine = NOT_SLEPT;
  var lastLine = null;
  var outcomes = [];
  var watched = null;
  var loadError = null;
  // The board's challenge of the day, {date, seed}, once it has answered;
  // why there is none when it could not.
  var daily = null;
  var dailyError = null;
  // The run raced, {id ('best' or the board's), run}, once loaded; why it
  // could not be.
  var raceParam = params.get('race');
  var raced = null;
  var raceError = null;
  var RACE_DIR = '/race';

  function takeTraceLine(line) {
    if (keepTrace) {
      traceLines.push(line);
      traceSlept.push(sleptSinceLine);
    }
    sleptSinceLine = NOT_SLEPT;
    lastLine = line;
  }
  // A frame's wait for its time comes before its work, and so before its line.
  Module.veskSlept = function(asked, took) {
    sleptSinceLine = took > asked + 1 ? SLEPT_LATE : SLEPT;
  };

  // {result, time, ms, playTime, frame} as mossfalcon-verify --json prints
  // it, and the line it prints without --json.
  // A game that ends after a take-over is the player's practice, not the
  // watched run's: the practice file is written before it is played.
  function takeOutcomeLine(line) {
    var outcome = JSON.parse(line);
    outcome.line = outcome.result + ' ' + outcome.time + ' frame ' + outcome.frame;
    outcome.practice = watching && readText(PRACTICE_FILE) !== null;
    outcomes.push(outcome);
  }

  // A device for a file the game writes a line at a time, flushing each;
  // a long line may come in parts.
  function lineDevice(takeLine) {
    var decoder = new TextDecoder();
    var pending = '';
    return {
      open: function(stream) { stream.seekable = false; },
      close: function() {},
      read: function() { return 0; },
      write: function(stream, buffer, offset, length) {
        pending += decoder.decode(buffer.subarray(offset, offset + length), {stream: true});
        var end;
        while ((end = pending.indexOf('\n')) >= 0) {
          takeLine(pending.slice(0, end));
          pending = pending.slice(end + 1);
        }
        return length;
      },
    };
  }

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

  // The game waits for the board's answer: a page not served by a board
  // plays on its usual seed and says that it has no challenge of the day.
  function askDaily() {
    addRunDependency('vesk-daily');
    fetch(new URL('../api/daily', location.href), {cache: 'no-store'}).then(function(response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.json();
    }).then(function(challenge) {
      if (typeof challenge.seed !== 'number' || typeof challenge.date !== 'string') {
        throw new Error('not a challenge of the day');
      }
      daily = {date: challenge.date, seed: challenge.seed};
      ENV.MOSSFALCON_SEED = String(challenge.seed);
    }).catch(function(error) {
      dailyError = error.message;
      console.warn('no challenge of the day: ' + dailyError);
    }).finally(function() {
      removeRunDependency('vesk-daily');
    });
  }

  // The game reads the raced run from a file and refuses it in its own
  // words; a run not fetched leaves no file, which the game refuses too.
  function askRace() {
    var best = raceParam === 'best';
    if (!best && !/^\d{1,18}$/.test(raceParam)) {
      raceError = 'no run to race: ?race= takes best or a run of the board';
      ENV.MOSSFALCON_RACE = RACE_DIR + '/none.txt';
      return;
    }
    var path = RACE_DIR + '/' + (best ? 'best.txt' : 'board-run-' + raceParam + '.txt');
    ENV.MOSSFALCON_RACE = path;
    FS.mkdirTree(RACE_DIR);
    addRunDependency('vesk-race');
    var text = best ? Promise.resolve(Module.bestRun ? Module.bestRun() : null).then(function(run) {
      if (run === null) throw new Error('no best run is kept in this browser');
      return run;
    }) : fetch(new URL('../api/runs/' + raceParam, location.href), {cache: 'no-store'}).then(function(response) {
      if (!response.ok) throw new Error('run ' + raceParam + ' of the board: HTTP ' + response.status);
      return response.text();
    });
    text.then(function(run) {
      raced = {id: raceParam, run: run};
      FS.writeFile(path, run);
    }).catch(function(error) {
      raceError = error.message;
      console.warn('no run to race: ' + raceError);
    }).finally(function() {
      removeRunDependency('vesk-race');
    });
  }

  // Each file on a device of its own, with a major number clear of
  // emscripten's devices (1, 5, 6, 64 up).
  function mountLines(path, minor, takeLine) {
    var device = FS.makedev(250, minor);
    FS.registerDevice(device, lineDevice(takeLine));
    FS.mkdev(path, device);
  }

  Module.preRun = [].concat(Module.preRun || [], [function() {
    mountLines(TRACE_FILE, 0, takeTraceLine);
    mountLines(OUTCOMES_FILE, 1, takeOutcomeLine);
    ENV.MOSSFALCON_TRACE = TRACE_FILE;
    ENV.MOSSFALCON_OUTCOMES = OUTCOMES_FILE;
    if (params.has('seed')) ENV.MOSSFALCON_SEED = params.get('seed');
    // A race is on its run's seed.
    if (params.has('daily') && !watching && raceParam === null) askDaily();
    if (raceParam !== null) askRace();
    if (!watching) {
      ENV.MOSSFALCON_RECORD = RECORD_FILE;
      return;
    }
    ENV.MOSSFALCON_WATCH = '1';
    ENV.MOSSFALCON_PRACTICE = PRACTICE_FILE;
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

  function exported(name) {
    return runtimeInitialized ? Module['_' + name] : null;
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
    // With ?trace, for each line of the trace, how its frame slept before it
    // ran, having time left of its 16 ms: 0 not at all, 1 slept, 2 slept but
    // woken late by the browser at the end; null without.
    slept: function() { return keepTrace ? traceSlept.slice() : null; },
    // Each game ended so far, as the game wrote it: {result, time, ms,
    // playTime, frame}, and line, what mossfalcon-verify prints for it.
    outcomes: function() { return outcomes.slice(); },
    record: function() { return readText(RECORD_FILE); },
    // True when the address gives a run to watch (loaded or not), false
    // when the game is played here.
    watching: function() { return watching; },
    // The run being watched, as given, or null while playing.
    watched: function() { return watched; },
    loadError: function() { return loadError; },
    // With ?daily: the board's challenge of the day being played, {date,
    // seed}, or null, with why in dailyError().
    daily: function() { return daily; },
    dailyError: function() { return dailyError; },
    // With ?race: the run raced, {id, run}, or null, with why in
    // raceError(); and the race as the game follows it (game/race_report.h),
    // or null before it starts or without one.
    raced: function() { return raced; },
    raceError: function() { return raceError; },
    race: function() {
      var state = exported('mossfalcon_race');
      return state ? JSON.parse(UTF8ToString(state())) : null;
    },
    // The run (watched or recorded) up to the end of game `index` (default
    // the last ended that is not practice), ready for the verifier; null
    // before any such game has ended. A practice game's run is its practice
    // file to that game's end.
    run: function(index) {
      if (index === undefined) {
        index = outcomes.length - 1;
        while (index >= 0 && outcomes[index].practice) index--;
      }
      var outcome = outcomes[index];
      if (!outcome) return null;
      var text = outcome.practice ? readText(PRACTICE_FILE)
                                  : watched !== null ? watched : readText(RECORD_FILE);
      return text !== null ? cutRun(text, outcome.frame) : null;
    },
    // The practice run recorded since a take-over, as far as it is played;
    // null before one.
    practice: function() { return watching ? readText(PRACTICE_FILE) : null; },
    // What the viewer shows, {frame, last, paused, speed (quarters of a
    // frame per drawn frame)}, or null when no run is watched (before it
    // starts, when it cannot be, after a take-over).
    viewer: function() {
      var frame = exported('mossfalcon_viewer_frame');
      if (!frame || frame() < 0) return null;
      return {frame: frame(), last: Module._mossfalcon_viewer_last_frame(),
              paused: Module._mossfalcon_viewer_paused() !== 0, speed: Module._mossfalcon_viewer_speed()};
    },
    // A viewer control by its command (controls().viewer[i].command) and a
    // seek, both carried out at the game's next drawn frame.
    viewerControl: function(command) { Module._mossfalcon_viewer_control(command); },
    viewerSeek: function(frame) { Module._mossfalcon_viewer_seek(frame); },
    // The game's and the viewer's controls: {game: [{input, action}],
    // viewer: [{input, action, button, command}]}.
    controls: function() {
      var list = exported('mossfalcon_controls');
      return list ? JSON.parse(UTF8ToString(list())) : null;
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
    // True once the game has ended: Escape (a watched run's own Escape only
    // brings the viewer to rest), an error (its message is on the
    // console, as on standard output natively) or a crash. The frame loop
    // never returns while it sleeps, so main has returned when it is started
    // and nothing is left suspended.
    ended: function() {
      return ABORT || (calledMain && !Asyncify.currData);
    },
  };
})();
