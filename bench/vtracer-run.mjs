// Runs vtracer-wasm in binary mode on raw RGBA pixels and writes its SVG:
//   node bench/vtracer-run.mjs PEERS_DIR IN.rgba WIDTH HEIGHT OUT.svg
// The configuration is the vtracer command line's default for binary images.
import { readFileSync, writeFileSync } from 'fs';
import { join } from 'path';

const [peers, input, width, height, output] = process.argv.slice(2);
const dir = join(peers, 'node_modules', 'vtracer-wasm');
const { initSync, to_svg } = await import(join(dir, 'vtracer.js'));
initSync({ module: readFileSync(join(dir, 'vtracer.wasm')) });
const config = {
  binary: true, mode: 'spline', hierarchical: 'cutout', filterSpeckle: 4, colorPrecision: 6,
  layerDifference: 16, cornerThreshold: 60, lengthThreshold: 4, maxIterations: 10,
  spliceThreshold: 45, pathPrecision: 8,
};
writeFileSync(output, to_svg(new Uint8Array(readFileSync(input)), Number(width), Number(height), config));
