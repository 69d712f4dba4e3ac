// Writes the vector sources of the bundle's pictures into svg/: one character per seeded card
// (a fixed seed and fixed features per card number, so the same catalogue always gives the same
// files) and the icon outlines. resgen renders and composes them; run it after this.
import { createAvatar } from '@dicebear/core';
import { lorelei } from '@dicebear/collection';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const cardsFile = process.argv[2] ?? path.join(here, '../../../resources/seed/cards.json');
const out = path.join(here, 'svg');
fs.mkdirSync(path.join(out, 'figures'), { recursive: true });
fs.mkdirSync(path.join(out, 'icons'), { recursive: true });

// Features are spread over the cards by number so that no two characters share a hair style
// and neighbours differ in face and colour; the seed picks the rest.
const variant = (n) => `variant${String(n).padStart(2, '0')}`;
const skins = ['fde7d6', 'f6d7bf', 'eec1a0', 'd9a27f', 'fbe3cf', 'f3cfb3'];
const hairByCategory = {
  0: ['4a4a55'],
  1: ['10494f', '1d5f64', '0d3b40', '2a6f73', '174e52', '0b2f33'],
  2: ['6b3a0a', '8a4b0c', '4f2a06', '7a4410', '5c320a', '94550f'],
  3: ['3d1f63', '4c2a7a', '2f1750', '5a3590', '442270', '361a5c'],
  4: ['6e1326', '85192f', '5a0f1f', '9a2038', '741528', '4d0c1a'],
};

function figure(card, index) {
  const hair = hairByCategory[card.cardSkillCategory] ?? hairByCategory[0];
  const no = card.cardNo;
  return createAvatar(lorelei, {
    seed: `tq-card-${no}`,
    size: 256,
    hair: [variant(1 + ((no * 19) % 48))],
    eyes: [variant(1 + ((no * 7) % 24))],
    mouth: [`happy${String(1 + ((no * 5) % 18)).padStart(2, '0')}`],
    eyebrows: [variant(1 + ((no * 3) % 13))],
    hairColor: [hair[index % hair.length]],
    skinColor: [skins[no % skins.length]],
    glassesProbability: no % 5 === 0 ? 100 : 0,
    earringsProbability: no % 4 === 1 ? 100 : 0,
    hairAccessoriesProbability: no % 6 === 2 ? 100 : 0,
    hairAccessoriesColor: ['f2c94c'],
    earringsColor: ['f2c94c'],
    beardProbability: 0,
    frecklesProbability: no % 7 === 3 ? 100 : 0,
  }).toString();
}

const cards = JSON.parse(fs.readFileSync(cardsFile, 'utf8'));
const perCategory = {};
for (const card of cards) {
  const index = (perCategory[card.cardSkillCategory] = (perCategory[card.cardSkillCategory] ?? -1) + 1);
  fs.writeFileSync(path.join(out, 'figures', `card_${card.cardNo}.svg`), figure(card, index));
}
// The character of a card the catalogue does not know.
fs.writeFileSync(path.join(out, 'figures', 'card_0.svg'), figure({ cardNo: 0, cardSkillCategory: 0 }, 0));

// Icon outlines: the glyph name resgen asks for, and the icon set's own style and name.
const icons = JSON.parse(fs.readFileSync(path.join(here, 'icons.json'), 'utf8'));
const iconDir = path.join(here, 'node_modules/@tabler/icons/icons');
for (const [name, source] of Object.entries(icons)) {
  const [style, icon] = source.split('/');
  // A lighter stroke than the set's default reads better at the small sizes of a phone.
  const svg = fs.readFileSync(path.join(iconDir, style, `${icon}.svg`), 'utf8').replace('stroke-width="2"', 'stroke-width="1.75"');
  fs.writeFileSync(path.join(out, 'icons', `${name}.svg`), svg);
}
console.log(`svg: ${cards.length + 1} figures, ${Object.keys(icons).length} icons in ${out}`);
