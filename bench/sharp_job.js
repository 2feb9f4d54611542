// One wallpaper with sharp, the peer: fill (cover), fit (inside) or stretch (fill) to a size.
// Usage: node sharp_job.js IN OUT fill|fit|stretch WIDTH HEIGHT
const sharp = require('sharp');
const [input, output, mode, width, height] = process.argv.slice(2);
const fit = { fill: 'cover', fit: 'inside', stretch: 'fill' }[mode];
sharp(input)
  .resize(Number(width), Number(height), { fit })
  .toFile(output)
  .catch((error) => {
    console.error(error.message);
    process.exit(1);
  });
