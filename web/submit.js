// "Submit to the board": when a board serves this page (the game under
// /play/, the board's API at ../api/), a clear played here can be sent to it
// under a name. The name last used and the key of each name this browser
// claimed are kept in localStorage. A run watched here (a link, a file, a
// served replay) is not this player's game and is never offered, nor is the
// practice played on from one after a take-over. Without a
// board (the API does not answer) the control stays hidden.
'use strict';
(function() {
  var STORE_KEY = 'mossfalcon.board';
  var api = new URL('../api/', location.href);
  var element = function(id) { return document.getElementById(id); };
  var section = element('board');
  var form = element('board-form');
  var nameField = element('board-name');
  var send = element('board-submit');
  var answer = element('board-answer');
  var onBoard = false;
  var clearIndex = null;  // the last clear played here and not yet sent

  // The board compares names without regard to ASCII case, and so does this.
  function nameKey(name) {
    return name.replace(/[A-Z]/g, function(letter) { return letter.toLowerCase(); });
  }

  function remembered() {
    try {
      var kept = JSON.parse(localStorage.getItem(STORE_KEY));
      if (kept && typeof kept.name === 'string' && kept.keys && typeof kept.keys === 'object') {
        return kept;
      }
    } catch (error) {
      // Nothing usable kept: start afresh.
    }
    return {name: '', keys: {}};
  }

  function remember(kept) {
    try {
      localStorage.setItem(STORE_KEY, JSON.stringify(kept));
    } catch (error) {
      answer.textContent += ' (This browser cannot keep the name and its key.)';
    }
  }

  // The board's first entry and its total; `query` picks a board other than open.
  function standing(query) {
    return fetch(new URL('board?limit=1' + (query || ''), api), {cache: 'no-store'}).then(function(response) {
      return response.ok ? response.json() : null;
    });
  }

  // "Board: rank 3 of 41 with 00:53:516", and the day's place for a run on
  // that day's board, in the board's own numbers.
  function placed(reply) {
    var daily = (reply.categories || []).filter(function(c) { return c.category === 'daily'; })[0];
    return Promise.all([standing(), daily ? standing('&category=daily&date=' + daily.date) : null])
        .then(function(boards) {
          var text = 'Board: rank ' + reply.rank + (boards[0] ? ' of ' + boards[0].total : '') +
                     ' with ' + reply.time;
          if (daily) {
            text += '. Daily ' + daily.date + ': rank ' + daily.rank +
                    (boards[1] ? ' of ' + boards[1].total : '');
          }
          return text;
        });
  }

  function offer() {
    form.hidden = !onBoard || clearIndex === null;
    send.disabled = false;
  }

  // index.html says when a game played here has ended.
  document.addEventListener('vesk-outcome', function(event) {
    var detail = event.detail;
    if (detail.outcome.result !== 'GAME CLEAR') return;
    clearIndex = detail.index;
    answer.textContent = '';
    offer();
  });

  // The game hears keys on the whole document: a space or a Z typed into the
  // name would start it again.
  ['keydown', 'keyup', 'keypress'].forEach(function(type) {
    form.addEventListener(type, function(event) { event.stopPropagation(); });
  });

  form.addEventListener('submit', function(event) {
    event.preventDefault();
    var name = nameField.value.trim();
    var kept = remembered();
    var body = {name: name, run: Module.vesk.run(clearIndex)};
    if (kept.keys[nameKey(name)]) body.key = kept.keys[nameKey(name)];
    send.disabled = true;
    answer.textContent = 'Sending...';
    fetch(new URL('runs', api), {
      method: 'POST',
      headers: {'Content-Type': 'application/json'},
      body: JSON.stringify(body),
    }).then(function(response) {
      return response.json().catch(function() { return {}; }).then(function(reply) {
        if (response.status !== 200 && response.status !== 201 && response.status !== 202) {
          answer.textContent = 'Board: refused: ' + (reply.error || 'HTTP ' + response.status);
          send.disabled = false;
          return;
        }
        kept.name = reply.name;
        if (reply.key) kept.keys[nameKey(reply.name)] = reply.key;
        remember(kept);
        clearIndex = null;
        offer();
        if (response.status === 202) {
          answer.textContent = 'Board: kept with ' + reply.time +
                               ", waiting for the board's keepers to review it before it is ranked";
          return;
        }
        return placed(reply).then(function(text) { answer.textContent = text; });
      });
    }).catch(function(error) {
      answer.textContent = 'Board: no answer (' + error.message + ')';
      send.disabled = false;
    });
  });

  standing().then(function(board) {
    if (!board || typeof board.total !== 'number') return;
    onBoard = true;
    section.hidden = false;
    nameField.value = remembered().name;
    offer();
  }).catch(function() {
    // No board here.
  });
})();
