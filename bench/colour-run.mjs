// Runs a peer tracer in its colour mode on raw RGBA pixels and writes its SVG:
//   node bench/colour-run.mjs vtracer|imagetracer PEERS_DIR IN.rgba WIDTH HEIGHT OUT.svg [COLOURS]
// vtracer-wasm: the vtracer command line's defaults for colour images (stacked layers). This
// build reads colorPrecision as the precision lost, in bits (8 - the command line's
// color_precision of 6): found by trying values, 6 merges every colour into one.
// imagetracerjs: its default options, with COLOURS colours (default 16) and deterministic
// palette sampling.
import { readFileSync, writeFileSync } from 'fs';
import { join } from 'path';
import { createRequire } from 'module';

const [tool, peers, input, width, height, output, colours] = process.argv.slice(2);
const pixels = new Uint8Array(readFileSync(input));
const w = Number(width), h = Number(height);
let svg;
if (tool === 'vtracer') {
  const dir = join(peers, 'node_modules', 'vtracer-wasm');
  const { initSync, to_svg } = await import(join(dir, 'vtracer.js'));
  initSync({ module: readFileSync(join(dir, 'vtracer.wasm')) });
  svg = to_svg(pixels, w, h, {
    binary: false, mode: 'spline', hierarchical: 'stacked', filterSpeckle: 4, colorPrecision: 2,
    layerDifference: 16, cornerThreshold: 60, lengthThreshold: 4, maxIterations: 10,
    spliceThreshold: 45, pathPrecision: 8,
  });
} else {
  const require = createRequire(import.meta.url);
  const ImageTracer = require(join(peers, 'node_modules', 'imagetracerjs', 'imagetracer_v1.2.6.js'));
  svg = ImageTracer.imagedataToSVG({ width: w, height: h, data: pixels },
    { numberofcolors: Number(colours || 16), colorsampling: 2, viewbox: true });
}
writeFileSync(output, svg);
