// What the browser edition's tables ask of a browser, the same for each:
// tabs that evaluate scripts, find elements (through open shadow roots),
// click buttons as a user does, take files and keys; the clipboard. One
// driver a browser (drive_chromium.mjs, drive_firefox.mjs); the table runs
// in the one FUZEKI_BROWSER names (chromium unless set).
export const TIMEOUT = 60000;
// How often a condition in a tab is looked at while it is waited for.
export const POLL_MS = 20;

export async function loadDriver() {
  const name = process.env.FUZEKI_BROWSER || 'chromium';
  if (name === 'chromium') return import('./drive_chromium.mjs');
  if (name === 'firefox') return import('./drive_firefox.mjs');
  throw new Error(`FUZEKI_BROWSER is chromium or firefox, not '${name}'`);
}

// In the page: the first element that matches `selector` in the document or
// any open shadow root in it, or null.
export function deepFind(selector) {
  const roots = [document];
  while (roots.length > 0) {
    const root = roots.shift();
    const found = root.querySelector(selector);
    if (found) return found;
    for (const element of root.querySelectorAll('*')) if (element.shadowRoot) roots.push(element.shadowRoot);
  }
  return null;
}

// In the page: whether `element` is in the document and drawn.
export function shows(element) {
  return !!element && element.isConnected && element.checkVisibility({ visibilityProperty: true }) && element.getClientRects().length > 0;
}

// In the page: the button named `name` (by its aria-label, else its text) in
// `scope` (an element, or the whole document with its open shadow roots
// when null).
export function findButton(scope, name) {
  const roots = [scope || document];
  while (roots.length > 0) {
    const root = roots.shift();
    const found = Array.from(root.querySelectorAll('button')).find((button) => (button.getAttribute('aria-label') ?? button.textContent) === name);
    if (found) return found;
    for (const element of root.querySelectorAll('*')) if (element.shadowRoot) roots.push(element.shadowRoot);
  }
  return null;
}

// `fn` as a function of the page that takes what a driver passes it, the
// one argument [arg, element], and calls fn(arg, element), or
// fn(element, arg) when `elementFirst`, with deepFind, shows and findButton
// in its scope. Drivers pass functions by their text, so this is one too.
export function inPage(fn, elementFirst = false) {
  const call = elementFirst ? '(element, arg)' : '(arg, element)';
  return new Function(
    'pair',
    `const deepFind = ${deepFind}; const shows = ${shows}; const findButton = ${findButton};\n` +
      `const [arg, element] = pair;\nreturn (${fn})${call};`
  );
}

// The part of a tab that is the same over both drivers, whose pages
// (playwright-core's and puppeteer-core's) share these calls. Each driver
// gives run(fn, pair) and wait(fn, pair) for a function of inPage (wait:
// until its value is truthy, a handle when it is an element) and
// setFiles(selector, files); a tab of the page's browser also
// download(click), where `click` is a selector or a function that starts
// the download. `seen` holds the addresses the tab asked for since it
// opened or last went somewhere, `errors` the page's errors.
export class TabBase {
  constructor(page) {
    this.page = page;
    this.seen = [];
    this.errors = [];
    page.on('request', (request) => this.seen.push(request.url()));
    page.on('pageerror', (error) => this.errors.push(error.message));
    page.on('console', (message) => {
      if (message.type() === 'error') this.errors.push(message.text());
    });
  }

  clickAt(x, y) {
    return this.page.mouse.click(x, y);
  }

  press(key) {
    return this.page.keyboard.press(key);
  }

  addScript(text) {
    return this.page.addScriptTag({ content: text });
  }

  front() {
    return this.page.bringToFront();
  }

  url() {
    return this.page.url();
  }

  async goto(url) {
    await this.page.goto(url);
    this.seen.length = 0;
  }

  close() {
    return this.page.close();
  }

  evaluate(fn, arg, element = null) {
    return this.run(inPage(fn), [arg ?? null, element ? element.handle : null]);
  }

  async waitUntil(fn, arg, element = null) {
    const handle = await this.wait(inPage(fn), [arg ?? null, element ? element.handle : null]);
    return handle.jsonValue();
  }

  // The element for `selector` (see deepFind) once it is there and drawn,
  // or, with `state` 'gone', null once there is none drawn.
  async element(selector, { state = 'shown' } = {}) {
    if (state === 'gone') {
      await this.waitUntil((selector) => !shows(deepFind(selector)), selector);
      return null;
    }
    const handle = await this.wait(
      inPage((selector) => {
        const found = deepFind(selector);
        return shows(found) ? found : null;
      }),
      [selector, null]
    );
    return new Element(this, handle.asElement());
  }

  // How many elements in the document match `selector`.
  count(selector) {
    return this.evaluate((selector) => document.querySelectorAll(selector).length, selector);
  }

  // The element for `selector` is given the keyboard's focus.
  focus(selector) {
    return this.evaluate((selector) => deepFind(selector).focus(), selector);
  }

  // Whether the element for `selector` is drawn now.
  isVisible(selector) {
    return this.evaluate((selector) => shows(deepFind(selector)), selector);
  }

  // Clicks the button named `name` (in the element `within`, else anywhere
  // in the tab) as a user does: the browser's own input at its middle.
  // The button is looked for at once, and waited for only when it is not
  // there yet: a wait costs Firefox's driver several round trips.
  async clickButton(name, within = null) {
    const middle = (name, scope) => {
      const button = findButton(scope, name);
      if (!shows(button) || button.disabled) return null;
      button.scrollIntoView({ block: 'nearest' });
      const { left, top, width, height } = button.getBoundingClientRect();
      return { x: left + width / 2, y: top + height / 2 };
    };
    const point = (await this.evaluate(middle, name, within)) ?? (await this.waitUntil(middle, name, within));
    await this.clickAt(point.x, point.y);
  }
}

// An element of a tab; evaluate calls fn(element, arg).
export class Element {
  constructor(tab, handle) {
    this.tab = tab;
    this.handle = handle;
  }

  evaluate(fn, arg) {
    return this.tab.run(inPage(fn, true), [arg ?? null, this.handle]);
  }

  clickButton(name) {
    return this.tab.clickButton(name, this);
  }

  // Resolves once the element is out of the document or no longer drawn.
  gone() {
    return this.tab.waitUntil((arg, element) => !shows(element), null, this);
  }

  textContent() {
    return this.evaluate((element) => element.textContent);
  }

  // The text of the first element for `selector` in this one, or null.
  text(selector) {
    return this.evaluate((element, selector) => element.querySelector(selector)?.textContent ?? null, selector);
  }

  // The value of the attribute `name` of the first element for `selector`
  // in this one (of this one when null), or null.
  attribute(selector, name) {
    return this.evaluate((element, [selector, name]) => (selector ? element.querySelector(selector) : element).getAttribute(name), [selector, name]);
  }
}
