// The floor of a page frame (bench/page_speed.sh): the game page's canvas,
// cleared once a frame through WebGL and nothing else drawn, so what its
// main thread spends is the browser's own cost of showing a WebGL frame.
'use strict';
var gl = document.getElementById('canvas').getContext('webgl', {alpha: false, antialias: false});
var floor = {frames: 0, firstFrame: null};
window.floor = floor;
function frame() {
  gl.clearColor(0, 0, 0, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  if (floor.firstFrame === null) floor.firstFrame = performance.now();
  floor.frames++;
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
