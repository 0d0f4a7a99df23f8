// What every page of the console shares: calls to /api/v1, the session and its CSRF token, the
// top bar, notices, the messages beside form fields, the confirmation dialog and formatting.
// Everything taken from the program is put into the page as text (textContent), never as markup.

import { applyTexts, language, onLanguageChange, serverText, setLanguage, t } from './i18n.js';

export { t, serverText, onLanguageChange, applyTexts };

let csrfToken = '';
const ANSWER_WAIT_MS = 20000;

export class ApiError extends Error {
  constructor(status, message, data, retryAfter) {
    super(message);
    this.status = status;
    this.data = data;
    this.retryAfter = retryAfter;
  }
}

export function loginUrl() {
  const here = window.location.pathname + window.location.search;
  return '/login.html?next=' + encodeURIComponent(here);
}

// Calls the API; resolves with the answer's JSON object, or rejects with an ApiError whose
// message is the program's (or says that the program could not be reached). A call without a
// session sends the page to the login page.
export async function api(method, path, body) {
  const headers = { Accept: 'application/json' };
  // A program that does not answer is reported like one that cannot be reached, so that a page
  // that polls goes on polling.
  const timeout = new AbortController();
  const timer = window.setTimeout(() => timeout.abort(), ANSWER_WAIT_MS);
  const init = { method, headers, credentials: 'same-origin', cache: 'no-store', signal: timeout.signal };
  if (body !== undefined) {
    headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  if (method !== 'GET' && csrfToken) headers['X-CSRF-Token'] = csrfToken;
  let response;
  let data = null;
  try {
    response = await fetch('/api/v1' + path, init);
    data = await response.json().catch(() => null);
  } catch (e) {
    throw new ApiError(0, t('error.network'));
  } finally {
    window.clearTimeout(timer);
  }
  if (response.ok && data) return data;
  if (response.status === 401 && path !== '/login') {
    window.location.assign(loginUrl());
    throw new ApiError(401, t('error.session'), data);
  }
  const message = data && typeof data.error === 'string' ? data.error : t('error.unreadable', response.status);
  throw new ApiError(response.status, message, data, response.headers.get('Retry-After'));
}

export function setCsrfToken(token) {
  csrfToken = token || '';
}

// Makes an element: `props` sets properties (className, type, value, ...), `attrs` in it sets
// attributes, `dataset` data-* values; children are nodes or texts (texts become text nodes).
export function el(tag, props, ...children) {
  const node = document.createElement(tag);
  if (props) {
    for (const [key, value] of Object.entries(props)) {
      if (value === undefined || value === null) continue;
      if (key === 'attrs') {
        for (const [name, attr] of Object.entries(value)) {
          if (attr !== undefined && attr !== null && attr !== false) node.setAttribute(name, String(attr));
        }
      } else if (key === 'dataset') {
        Object.assign(node.dataset, value);
      } else if (key === 'on') {
        for (const [event, handler] of Object.entries(value)) node.addEventListener(event, handler);
      } else {
        node[key] = value;
      }
    }
  }
  append(node, children);
  return node;
}

function append(node, children) {
  for (const child of children) {
    if (child === undefined || child === null || child === false) continue;
    if (Array.isArray(child)) append(node, child);
    else node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
}

export function byId(id) {
  return document.getElementById(id);
}

// The top bar: the program's name, the pages, the language switch and logout.
function buildTopBar(current) {
  const pages = [
    ['status', '/', 'nav.status'],
    ['log', '/log.html', 'nav.log'],
    ['settings', '/settings.html', 'nav.settings'],
    ['magnet-log', '/magnet-log.html', 'nav.magnetLog'],
  ];
  const nav = el('nav', { className: 'nav', attrs: { 'aria-label': 'Tesspar' } },
    pages.map(([name, href, key]) =>
      el('a', { href, dataset: { t: key }, attrs: { 'aria-current': name === current ? 'page' : null } }, t(key))));
  const languageButton = el('button', {
    type: 'button', className: 'link-button', id: 'language-switch',
    dataset: { t: 'nav.language', tTitle: 'nav.languageTitle' },
    on: { click: () => setLanguage(language() === 'en' ? 'zh' : 'en') },
  }, t('nav.language'));
  const logoutButton = el('button', {
    type: 'button', className: 'link-button', id: 'logout', dataset: { t: 'nav.logout' },
    on: { click: logout },
  }, t('nav.logout'));
  return el('header', { className: 'topbar' },
    el('a', { className: 'brand', href: '/' },
      el('img', { src: '/favicon.png', alt: '', width: 24, height: 24 }),
      el('span', { dataset: { t: 'app.name' } }, t('app.name'))),
    nav,
    el('div', { className: 'tools' }, languageButton, logoutButton));
}

async function logout() {
  try {
    await api('POST', '/logout');
  } catch (e) {
    // The session may have ended already; the login page is where the operator goes either way.
  }
  window.location.assign('/login.html');
}

// Starts a page that needs a session: the top bar, the texts, and the session's CSRF token.
// Resolves once the session is known (a page without one goes to the login page instead).
export async function startPage(current, titleKey) {
  const bar = byId('topbar');
  if (bar) bar.replaceWith(buildTopBar(current));
  const setTitle = () => {
    document.title = t(titleKey) + ' — Tesspar';
  };
  setTitle();
  onLanguageChange(setTitle);
  applyTexts(document);
  const session = await api('GET', '/session');
  setCsrfToken(session.csrfToken);
  document.body.classList.add('ready');
  return session;
}

// A message in a notice area: kind is 'ok', 'error' or 'info'; an empty text hides it.
export function notify(area, text, kind = 'info') {
  area.textContent = text;
  area.className = 'notice ' + kind;
  area.hidden = !text;
}

// The messages shown beside a form's fields: an element with class field-error and
// data-for="<field name>" after each field.
export function clearFieldErrors(form) {
  for (const node of form.querySelectorAll('.field-error')) {
    node.textContent = '';
    node.hidden = true;
  }
  for (const node of form.querySelectorAll('[aria-invalid]')) node.removeAttribute('aria-invalid');
}

export function showFieldError(form, field, message) {
  let target = field ? form.querySelector(`.field-error[data-for="${field}"]`) : null;
  if (!target) target = form.querySelector('.field-error[data-for="form"]');
  if (!target) return;
  target.textContent = message;
  target.hidden = false;
  const input = field ? form.elements.namedItem(field) : null;
  if (input && input.setAttribute) {
    input.setAttribute('aria-invalid', 'true');
    input.focus();
  }
}

// Where the API's refusal belongs: `locate` maps the message to a field name (or null); a message
// that names a field in quotes (the API's own checks) goes to that field; else to the form.
export function showApiError(form, error, locate) {
  let field = locate ? locate(error.message) : null;
  if (!field) {
    const named = /"([A-Za-z]+)"/.exec(error.message);
    if (named && form.elements.namedItem(named[1])) field = named[1];
  }
  showFieldError(form, field, serverText(error.message));
}

// Asks before something that cannot be undone; resolves true when the operator confirmed.
export function confirmAction(message, confirmLabel) {
  let dialog = byId('confirm-dialog');
  if (!dialog) {
    dialog = el('dialog', { id: 'confirm-dialog', className: 'confirm' },
      el('form', { method: 'dialog' },
        el('h2', { dataset: { t: 'confirm.title' } }, t('confirm.title')),
        el('p', { className: 'confirm-message' }),
        el('div', { className: 'buttons' },
          el('button', { value: 'cancel', className: 'secondary confirm-cancel' }),
          el('button', { value: 'ok', className: 'danger confirm-ok' }))));
    document.body.append(dialog);
  }
  dialog.querySelector('.confirm-message').textContent = message;
  dialog.querySelector('.confirm-ok').textContent = confirmLabel || t('common.delete');
  dialog.querySelector('.confirm-cancel').textContent = t('common.cancel');
  dialog.returnValue = '';
  return new Promise((resolve) => {
    dialog.addEventListener('close', () => resolve(dialog.returnValue === 'ok'), { once: true });
    dialog.showModal();
    dialog.querySelector('.confirm-cancel').focus();
  });
}

export function formatBytes(bytes) {
  if (typeof bytes !== 'number' || !isFinite(bytes)) return '—';
  const units = ['B', 'KB', 'MB', 'GB', 'TB', 'PB'];
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return (unit === 0 ? String(value) : value.toFixed(value < 10 ? 2 : 1)) + ' ' + units[unit];
}

export function formatDuration(totalSeconds) {
  const seconds = Math.max(0, Math.floor(totalSeconds));
  const days = Math.floor(seconds / 86400);
  const hours = Math.floor((seconds % 86400) / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  const parts = [];
  if (days) parts.push(t('time.days', days));
  if (days || hours) parts.push(t('time.hours', hours));
  if (days || hours || minutes) parts.push(t('time.minutes', minutes));
  if (!days && !hours) parts.push(t('time.seconds', seconds % 60));
  return parts.join(' ');
}

export function formatClock(date) {
  const pad = (n) => String(n).padStart(2, '0');
  return `${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}`;
}

// An ISO time of the API ("2026-12-15T08:30:00.000Z" or a local "2026-12-15 08:41:07.120") as
// the program's local "YYYY-MM-DD HH:MM:SS".
export function formatTime(text) {
  if (!text) return '';
  if (!text.includes('T')) return text.replace(/\.\d+$/, '');
  const date = new Date(text);
  if (isNaN(date.getTime())) return text;
  const pad = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())} ${formatClock(date)}`;
}

// The last part of a path, and the folder before it.
export function splitPath(path) {
  const trimmed = path.replace(/\/+$/, '');
  const slash = trimmed.lastIndexOf('/');
  if (slash < 0) return { name: trimmed, folder: '' };
  return { name: trimmed.slice(slash + 1), folder: trimmed.slice(0, slash + 1) };
}

export function publishedText(value) {
  const known = ['1', '0', '-1'];
  return t(known.includes(value) ? 'published.' + value : 'published.other');
}

// The class of a published state: ok (1), fail (0), pending (-1), other.
export function publishedClass(value) {
  if (value === '1') return 'ok';
  if (value === '-1') return 'pending';
  return 'fail';
}

// A chip with a published state: the stored value and what it means.
export function publishedChip(value, label) {
  return el('span', {
    className: 'chip ' + publishedClass(value),
    dataset: { published: value },
    title: publishedText(value),
  }, label ? el('span', { className: 'chip-site' }, label) : null,
  el('span', { className: 'chip-value' }, value),
  el('span', { className: 'chip-text' }, publishedText(value)));
}

// A whole number typed into a field, or null when the field is empty; NaN when it is not one.
export function wholeNumber(input) {
  const text = input.value.trim();
  if (text === '') return input.validity && input.validity.badInput ? NaN : null;
  if (!/^-?\d+(\.\d+)?$/.test(text)) return NaN;
  return Number(text);
}
