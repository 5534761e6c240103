// The message boxes as <dialog>s, for the browser page and the extension:
// the caption "Fuzeki", the text, the icon and the buttons of the box's
// flags (see playback.js).
import { ID_NO, ID_OK, ID_YES, MB_ICON_INFORMATION, MB_ICON_MASK, MB_ICON_QUESTION, MB_ICON_WARNING, MB_YESNO } from 'fuzeki-message-box';

const SVG = 'http://www.w3.org/2000/svg';

export function element(tag, properties, text) {
  const made = document.createElement(tag);
  Object.assign(made, properties);
  if (text !== undefined) made.textContent = text;
  return made;
}

export function svgPart(tag, attributes) {
  const part = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) part.setAttribute(name, value);
  return part;
}

// The box's icon: a triangle with "!" for a warning, a circle with "i"
// for information, a circle with "?" for the question.
function boxIcon(icon) {
  const kind =
    icon === MB_ICON_WARNING ? 'warning' : icon === MB_ICON_INFORMATION ? 'information' : icon === MB_ICON_QUESTION ? 'question' : null;
  if (kind === null) return null;
  const svg = svgPart('svg', { class: `box-icon ${kind}`, viewBox: '0 0 40 40', 'aria-hidden': 'true' });
  const mark = { fill: 'none', stroke: 'Canvas', 'stroke-width': '3.4', 'stroke-linecap': 'round', 'stroke-linejoin': 'round' };
  if (kind === 'warning') {
    svg.append(
      svgPart('path', { d: 'M20 3.5 38 35.5H2z', fill: 'currentColor', stroke: 'currentColor', 'stroke-width': '2', 'stroke-linejoin': 'round' }),
      svgPart('path', Object.assign({ d: 'M20 14v10' }, mark)),
      svgPart('circle', { cx: '20', cy: '29.5', r: '2', fill: 'Canvas' })
    );
  } else {
    svg.append(svgPart('circle', { cx: '20', cy: '20', r: '18', fill: 'currentColor' }));
    if (kind === 'information') {
      svg.append(svgPart('circle', { cx: '20', cy: '11.5', r: '2.2', fill: 'Canvas' }), svgPart('path', Object.assign({ d: 'M20 18v12' }, mark)));
    } else {
      svg.append(
        svgPart('path', Object.assign({ d: 'M14.5 15a5.5 5.5 0 1 1 7.8 5c-1.5.7-2.3 1.8-2.3 3.4v.8' }, mark)),
        svgPart('circle', { cx: '20', cy: '30', r: '2.2', fill: 'Canvas' })
      );
    }
  }
  return svg;
}

// A modal box in `parent`: the text, the icon and the buttons of `flags`,
// and under the text, when given, `note` (the reason of a failure).
// Resolves with the pressed button's id; Escape means いいえ for the
// question and OK for the others.
export function showBox(text, flags, parent = document.body, note = null) {
  return new Promise(function (resolve) {
    const question = (flags & MB_YESNO) !== 0;
    const dialog = element('dialog', { className: 'box' });
    dialog.setAttribute('aria-labelledby', 'box-title');
    dialog.setAttribute('aria-describedby', 'box-text');
    const form = element('form', { method: 'dialog' });
    const body = element('div', { className: 'box-body' });
    const icon = boxIcon(flags & MB_ICON_MASK);
    if (icon) body.append(icon);
    body.append(element('p', { className: 'box-text', id: 'box-text' }, text));
    const buttons = element('div', { className: 'box-buttons' });
    const choices = question ? [['yes', 'はい'], ['no', 'いいえ']] : [['ok', 'OK']];
    choices.forEach(function ([value, label], index) {
      const button = element('button', { className: index === 0 ? 'button primary' : 'button', type: 'submit', value }, label);
      button.autofocus = index === 0;
      buttons.append(button);
    });
    form.append(element('h2', { className: 'box-title', id: 'box-title' }, 'Fuzeki'), body);
    if (note) form.append(element('p', { className: 'box-note' }, note));
    form.append(buttons);
    dialog.append(form);
    dialog.addEventListener(
      'close',
      function () {
        const pressed = dialog.returnValue;
        dialog.remove();
        resolve(question ? (pressed === 'yes' ? ID_YES : ID_NO) : ID_OK);
      },
      { once: true }
    );
    parent.append(dialog);
    dialog.returnValue = '';
    dialog.showModal();
  });
}
