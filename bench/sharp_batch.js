// A batch with sharp, the peer: every picture filled (cover) to a size and written as JPEG
// into a folder, CONCURRENCY pictures at once.
// Usage: node sharp_batch.js OUTDIR CONCURRENCY WIDTH HEIGHT PICTURE...
const path = require('path');
const sharp = require('sharp');
const [outDir, concurrency, width, height, ...pictures] = process.argv.slice(2);
let next = 0;
async function worker() {
  while (next < pictures.length) {
    const input = pictures[next++];
    const output = path.join(outDir, path.basename(input, path.extname(input)) + '.jpg');
    await sharp(input)
      .resize(Number(width), Number(height), { fit: 'cover' })
      .jpeg({ quality: 90 })
      .toFile(output);
  }
}
Promise.all(Array.from({ length: Number(concurrency) }, worker)).catch((error) => {
  console.error(error.message);
  process.exit(1);
});
