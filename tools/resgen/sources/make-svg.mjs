// Writes the vector sources of the bundle's pictures into svg/: the icon outlines. resgen
// renders and composes them; run it after this.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.join(here, 'svg');
fs.mkdirSync(path.join(out, 'icons'), { recursive: true });

// Icon outlines: the glyph name resgen asks for, and the icon set's own style and name.
const icons = JSON.parse(fs.readFileSync(path.join(here, 'icons.json'), 'utf8'));
const iconDir = path.join(here, 'node_modules/@tabler/icons/icons');
for (const [name, source] of Object.entries(icons)) {
  const [style, icon] = source.split('/');
  // A lighter stroke than the set's default reads better at the small sizes of a phone.
  const svg = fs.readFileSync(path.join(iconDir, style, `${icon}.svg`), 'utf8').replace('stroke-width="2"', 'stroke-width="1.75"');
  fs.writeFileSync(path.join(out, 'icons', `${name}.svg`), svg);
}
console.log(`svg: ${Object.keys(icons).length} icons in ${out}`);
