// Touch buttons and gamepads give the game the very keys a keyboard does
// (Up, Down and Space), as key events on the document, where the game
// listens: a run played with them records those keys and verifies like any
// other. A key is down while anyone holds it (a finger, by its pointer id,
// or a gamepad), so two fingers on one button release it only when both
// have let go.
'use strict';
(function() {
  var KEYS = {
    up: {key: 'ArrowUp', code: 'ArrowUp', keyCode: 38},
    down: {key: 'ArrowDown', code: 'ArrowDown', keyCode: 40},
    mirror: {key: ' ', code: 'Space', keyCode: 32},
  };
  var holders = {up: new Set(), down: new Set(), mirror: new Set()};
  var touchPad = document.getElementById('touch');

  function send(type, name) {
    var key = KEYS[name];
    var event = new KeyboardEvent(type, {key: key.key, code: key.code, bubbles: true, cancelable: true});
    // The game's input layer reads the legacy key code, which a script's
    // own key event leaves at 0.
    Object.defineProperty(event, 'keyCode', {value: key.keyCode});
    Object.defineProperty(event, 'which', {value: key.keyCode});
    document.dispatchEvent(event);
  }

  function hold(name, holder) {
    var set = holders[name];
    if (set.has(holder)) return;
    set.add(holder);
    if (set.size === 1) send('keydown', name);
  }

  function release(name, holder) {
    var set = holders[name];
    if (!set.delete(holder)) return;
    if (set.size === 0) send('keyup', name);
  }

  function releaseAll(holder) {
    Object.keys(holders).forEach(function(name) { release(name, holder); });
  }

  // Shown on a touch screen; hidden while a keyboard or a gamepad plays.
  function showTouch(shown) {
    touchPad.hidden = !shown;
    document.body.classList.toggle('touch', shown);
  }
  showTouch(window.matchMedia('(pointer: coarse)').matches);
  window.addEventListener('pointerdown', function(event) {
    if (event.pointerType === 'touch') showTouch(true);
  }, true);
  document.addEventListener('keydown', function(event) {
    if (event.isTrusted) showTouch(false);
  }, true);

  touchPad.querySelectorAll('button[data-key]').forEach(function(button) {
    var name = button.dataset.key;
    button.addEventListener('pointerdown', function(event) {
      event.preventDefault();
      // The finger's up and cancel come here even when it slides off.
      button.setPointerCapture(event.pointerId);
      hold(name, 'pointer' + event.pointerId);
    });
    ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function(type) {
      button.addEventListener(type, function(event) { release(name, 'pointer' + event.pointerId); });
    });
  });
  touchPad.addEventListener('contextmenu', function(event) { event.preventDefault(); });

  // Gamepads are read once a display frame while any is connected: the
  // stick or the pad's cross for Up and Down, a face button for the mirror.
  // One connected after the page loaded counts as soon as it is; one
  // unplugged lets go of what it held.
  var reading = false;
  var seen = new Set();

  function pressed(pad, index) {
    var button = pad.buttons[index];
    return !!button && (button.pressed || button.value > 0.5);
  }

  function readGamepads() {
    var pads = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
    var present = new Set();
    pads.forEach(function(pad) {
      if (!pad || pad.connected === false) return;
      var holder = 'gamepad' + pad.index;
      present.add(holder);
      var y = pad.axes.length > 1 ? pad.axes[1] : 0;
      var state = {
        up: y < -0.5 || pressed(pad, 12),
        down: y > 0.5 || pressed(pad, 13),
        mirror: [0, 1, 2, 3].some(function(index) { return pressed(pad, index); }),
      };
      Object.keys(state).forEach(function(name) {
        if (state[name]) {
          hold(name, holder);
          showTouch(false);
        } else {
          release(name, holder);
        }
      });
    });
    seen.forEach(function(holder) {
      if (!present.has(holder)) releaseAll(holder);
    });
    seen = present;
    reading = present.size > 0;
    if (reading) requestAnimationFrame(readGamepads);
  }

  window.addEventListener('gamepadconnected', function() {
    if (!reading) {
      reading = true;
      requestAnimationFrame(readGamepads);
    }
  });
  window.addEventListener('gamepaddisconnected', function(event) {
    if (event.gamepad) releaseAll('gamepad' + event.gamepad.index);
  });
})();
