// New times appear without a reload: the page asks the board for its live
// part every few seconds and puts it in place when it has changed. The board
// writes that part with every name escaped, and the page's policy runs no
// script but this file, so a name is only ever text.
'use strict';
(function() {
  var PERIOD_MS = 3000;
  var live = document.getElementById('live');
  if (!live) return;
  var address = new URL(location.href);
  address.searchParams.set('part', 'live');
  // The text of the part last put in place, as the board wrote it.
  var shown = null;
  var asking = false;

  function ask() {
    if (asking || document.hidden) return;
    asking = true;
    fetch(address, {cache: 'no-store'}).then(function(response) {
      return response.ok ? response.text() : null;
    }).then(function(part) {
      if (part !== null && part !== shown) {
        live.innerHTML = part;
        shown = part;
      }
    }).catch(function() {
      // The board is away for a moment; the next ask may find it.
    }).finally(function() {
      asking = false;
    });
  }

  setInterval(ask, PERIOD_MS);
  document.addEventListener('visibilitychange', ask);
})();
