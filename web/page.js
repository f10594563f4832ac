// The game page: its best time, this run's outcomes and downloads, the
// viewer's panel, watching a file or a link, and the Module that starts the
// game (mossfalcon.js, loaded after this). Served with a policy that runs
// no inline script: everything the page does is in its own files.
'use strict';
var statusLine = document.getElementById('status');
var canvas = document.getElementById('canvas');
var element = function(id) { return document.getElementById(id); };
var BEST_KEY = 'mossfalcon.best';
var lastLine = '';
var shownOutcomes = 0;
var note = '', noteUntil = 0;
// The viewer's keys that the browser would take to scroll the page.
var SCROLLING_KEYS = ['ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home', 'End'];
var viewerBuilt = false;
var scrubbedAt = 0;

function showNote(text) {
  note = text;
  noteUntil = Date.now() + 5000;
}

function readBest() {
  try {
    var best = JSON.parse(localStorage.getItem(BEST_KEY));
    return best && typeof best.playTime === 'number' && typeof best.run === 'string' ? best : null;
  } catch (error) {
    return null;
  }
}

function showBest() {
  var best = readBest();
  element('best').textContent = best ? best.time : 'No clear yet.';
  element('watch-best').hidden = element('race-best').hidden = !best;
}

// Every game ended since the last look; a faster clear played here
// becomes the best. A run watched (a file, a served replay, a link) is
// someone's play, perhaps not this player's, and never counts.
function takeOutcomes() {
  var outcomes = Module.vesk.outcomes();
  if (outcomes.length === shownOutcomes) return;
  for (var index = shownOutcomes; index < outcomes.length && !Module.vesk.watching(); index++) {
    var outcome = outcomes[index];
    // A game played here has ended (submit.js offers a clear to the board).
    document.dispatchEvent(new CustomEvent('vesk-outcome', {detail: {index: index, outcome: outcome}}));
    var best = readBest();
    if (outcome.result !== 'GAME CLEAR' || (best && best.playTime <= outcome.playTime)) continue;
    try {
      localStorage.setItem(BEST_KEY, JSON.stringify({time: outcome.time, playTime: outcome.playTime,
                                                     line: outcome.line, run: Module.vesk.run(index)}));
    } catch (error) {
      showNote('The best time cannot be kept in this browser (' + error.message + ').');
    }
  }
  shownOutcomes = outcomes.length;
  element('outcomes').textContent = outcomes.map(function(o) {
    return (o.practice ? 'Practice: ' : '') + o.line;
  }).join('\n');
  // A practice game alone leaves the watched run nothing to give.
  element('download').disabled = element('copy-link').disabled = Module.vesk.run() === null;
  showBest();
}

// Browsers give sound only after a click or key on the page; the game ends
// like the native one, with its message on the console (standard output).
function showStatus() {
  takeOutcomes();
  var watching = Module.vesk.watched() !== null;
  var practice = Module.vesk.practice();
  var shown = Module.vesk.viewer();
  element('practice-download').hidden = practice === null;
  if (Module.vesk.loadError()) {
    statusLine.textContent = 'Not played: ' + Module.vesk.loadError() + '.';
  } else if (raceRefusal()) {
    statusLine.textContent = 'Not raced: ' + raceRefusal();
  } else if (Module.vesk.ended()) {
    var end = lastLine ? 'The game has ended (' + lastLine + ').'
                       : 'The game has stopped on an error (see the console).';
    statusLine.textContent = end + (watching ? '' : ' Reload the page to play again.');
  } else if (Date.now() < noteUntil) {
    statusLine.textContent = note;
  } else {
    var silent = Module.vesk.audioState() === 'suspended';
    var doing = '';
    if (practice !== null) {
      doing = 'Practice from frame ' + (/^practice (\d+)$/m.exec(practice) || [, '?'])[1] +
              ' of the run: your play, never a best nor sent to the board.';
    } else if (shown && shown.frame === shown.last) {
      doing = 'Watching a run: at its last frame.';
    } else if (watching) {
      doing = 'Watching a run.';
    }
    statusLine.textContent = (silent ? 'Click or press a key to turn the sound on. ' : '') + doing;
  }
  if (!Module.vesk.ended()) setTimeout(showStatus, 250);
}

// Why the race asked for does not run: the run was not loaded, or the game
// refused it (its message, before its first frame); null otherwise.
function raceRefusal() {
  if (!/[?&]race=/.test(location.search)) return null;
  if (Module.vesk.raceError()) return Module.vesk.raceError() + '.';
  return Module.vesk.ended() && Module.vesk.lastTrace() === null ? lastLine : null;
}

// The race under way, said above the game once its run is loaded.
function showRace() {
  var raced = Module.vesk.raced();
  if (!raced) return;
  var run = raced.id === 'best' ? 'your best run' : 'run ' + raced.id + ' of the board';
  element('race').textContent = Module.vesk.watching()
      ? 'Watched against ' + run + ': its ship dim beside the one watched, the gain or loss at each split.'
      : 'Racing ' + run + ': its ship dim beside yours, your gain or loss at each split.';
  element('race').hidden = false;
}

// The viewer's buttons, from the game's own list of its controls, made
// once it watches; the panel leaves when the player takes over.
function buildViewer() {
  Module.vesk.controls().viewer.forEach(function(control) {
    var button = document.createElement('button');
    button.type = 'button';
    button.textContent = control.button;
    button.title = control.input + ': ' + control.action;
    button.addEventListener('click', function() {
      Module.vesk.viewerControl(control.command);
      canvas.focus();
    });
    element('viewer-controls').append(button);
  });
  viewerBuilt = true;
}

// The panel is written only when what it shows has changed: each write lays
// the page out again, which on a slow phone costs more than the game's frame.
var panelShows = null;

function followViewer() {
  var shown = Module.vesk.viewer();
  if (shown && !viewerBuilt) buildViewer();
  // Left where the player put it until the game has carried out the seek.
  var scrubbing = Date.now() - scrubbedAt <= 300;
  var text = shown ? 'frame ' + shown.frame + ' of ' + shown.last + (shown.paused ? ', paused' : '') : '';
  var shows = shown ? text + (scrubbing ? ' (scrubbing)' : '') : null;
  if (shows !== panelShows) {
    panelShows = shows;
    element('viewer').hidden = !shown;
    if (shown) {
      var scrubber = element('scrubber');
      scrubber.max = shown.last;
      if (!scrubbing) scrubber.value = shown.frame;
      scrubber.setAttribute('aria-valuetext', text);
      element('frame-shown').textContent = text;
    }
  }
  if (!Module.vesk.ended()) requestAnimationFrame(followViewer);
}

var Module = {
  canvas: canvas,
  print: function(text) {
    console.log(text);
    // Emscripten's own notes are not the game's message.
    if (!/^(SDL_Quit called|TODO: )/.test(text)) lastLine = text;
  },
  printErr: function(text) { console.warn(text); },
  setStatus: function(text) { if (text) statusLine.textContent = text; },
  // The run ?race=best races (web/pre.js).
  bestRun: function() {
    var best = readBest();
    return best ? best.run : null;
  },
  onRuntimeInitialized: function() {
    var daily = Module.vesk.daily();
    if (daily || Module.vesk.dailyError()) {
      element('daily').textContent = daily ? "Today's challenge, " + daily.date
          : 'No challenge of the day here (' + Module.vesk.dailyError() + '): a board serves one.';
      element('daily').hidden = false;
    }
    showRace();
    canvas.focus();
    element('play').hidden = Module.vesk.watched() === null && !Module.vesk.loadError() &&
                             !/[?&]race=/.test(location.search);
    showStatus();
    if (Module.vesk.watching()) followViewer();
  },
};

// A run is watched by loading the page again with the run in its address.
function watchRun(text) {
  Module.vesk.linkTo(text).then(function(link) {
    // A new run after # changes the address only; hashchange reloads then.
    if (link === location.href) location.reload();
    else location.href = link;
  }).catch(function(error) {
    statusLine.textContent = 'That run cannot be opened: ' + error.message;
  });
}

function watchFile(file) {
  if (file) file.text().then(watchRun);
}

function runName() {
  var last = Module.vesk.outcomes().filter(function(o) { return !o.practice; }).pop();
  return 'mossfalcon-' + last.result.toLowerCase().replace(' ', '-') + '-' +
         last.time.replace(/:/g, '-') + '.txt';
}

function download(text, name) {
  var link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
  link.download = name;
  link.click();
  setTimeout(function() { URL.revokeObjectURL(link.href); }, 10000);
  canvas.focus();
}

element('download').addEventListener('click', function() { download(Module.vesk.run(), runName()); });
element('practice-download').addEventListener('click', function() {
  var practice = Module.vesk.practice();
  var from = /^practice (\d+)$/m.exec(practice);
  download(practice, 'mossfalcon-practice' + (from ? '-from-frame-' + from[1] : '') + '.txt');
});

element('scrubber').addEventListener('input', function(event) {
  scrubbedAt = Date.now();
  Module.vesk.viewerSeek(Number(event.target.value));
});
// Keys reach the game from the whole document; while a run is watched
// and the canvas has them, the viewer's must not scroll the page too.
document.addEventListener('keydown', function(event) {
  if (event.target === canvas && SCROLLING_KEYS.includes(event.key) && Module.vesk &&
      Module.vesk.viewer()) {
    event.preventDefault();
  }
}, true);

element('copy-link').addEventListener('click', function() {
  var field = element('link');
  Module.vesk.linkTo(Module.vesk.run()).then(function(link) {
    field.value = link;
    return navigator.clipboard.writeText(link).then(function() {
      showNote('Copied a link to this run (' + link.length + ' characters).');
      field.hidden = true;
      canvas.focus();
    });
  }).catch(function() {
    // No clipboard here: the player copies it from the field.
    field.hidden = false;
    field.select();
  });
});

element('watch').addEventListener('click', function() { element('watch-file').click(); });
element('watch-file').addEventListener('change', function(event) { watchFile(event.target.files[0]); });
element('watch-best').addEventListener('click', function() { watchRun(readBest().run); });
element('race-best').addEventListener('click', function() { location.href = location.pathname + '?race=best'; });
element('play').addEventListener('click', function() { location.href = location.pathname; });
// Back or forward to another run (or to none) starts the page again.
window.addEventListener('hashchange', function() { location.reload(); });

document.addEventListener('dragover', function(event) {
  if (!event.dataTransfer.types.includes('Files')) return;
  event.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', function() { document.body.classList.remove('dropping'); });
document.addEventListener('drop', function(event) {
  event.preventDefault();
  document.body.classList.remove('dropping');
  watchFile(event.dataTransfer.files[0]);
});

showBest();
// The replays served beside the game, each a link that plays it.
fetch('replays/index.txt').then(function(response) {
  return response.ok ? response.text() : '';
}).then(function(text) {
  var names = text.split('\n').filter(function(name) { return name; });
  element('replays-title').hidden = !names.length;
  names.forEach(function(name) {
    var item = document.createElement('li');
    var link = document.createElement('a');
    link.href = '?input=replays/' + encodeURIComponent(name);
    link.textContent = name;
    item.append(link);
    element('replays').append(item);
  });
});
window.addEventListener('error', function(event) {
  statusLine.textContent = 'Error: ' + event.message;
});
