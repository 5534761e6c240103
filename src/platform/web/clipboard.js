// Writing the clipboard where navigator.clipboard cannot: with the copy
// command, the record going in through the copy event as it is (a text area
// would turn its CR LF line ends into LF).

// Copies `text` with the copy command in `document`; true when the browser
// took it.
export function copyWithCommand(text) {
  let given = false;
  const give = function (event) {
    event.clipboardData.setData('text/plain', text);
    event.preventDefault();
    given = true;
  };
  document.addEventListener('copy', give, true);
  let done = false;
  try {
    done = document.execCommand('copy');
  } finally {
    document.removeEventListener('copy', give, true);
  }
  return done && given;
}

export const REFUSED = 'ブラウザーがクリップボードへの書き込みを断りました。';

export function clipboardFailure(error) {
  const name = error && error.name ? error.name : 'Error';
  const message = error && error.message ? error.message : String(error);
  return `クリップボードに書き込めませんでした (${name}: ${message})。`;
}

// Writes the clipboard inside a click: with navigator.clipboard where the
// page has it (https, localhost, a file), else with the copy command.
// Resolves with null, or with why not.
export function writeInClick(text) {
  if (navigator.clipboard && navigator.clipboard.writeText) {
    let writing;
    try {
      writing = navigator.clipboard.writeText(text);
    } catch (error) {
      writing = Promise.reject(error);
    }
    return writing.then(() => null, clipboardFailure);
  }
  return Promise.resolve(copyWithCommand(text) ? null : REFUSED);
}
