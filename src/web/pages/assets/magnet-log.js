// The tail of magnet.log: the last lines first (GET /api/v1/magnet-log?lines=N), then what was
// written since (?since=<next>) every 2 seconds. At most KEEP lines stay in the page.

import { api, byId, el, notify, onLanguageChange, serverText, startPage, t } from './common.js';

const FIRST_LINES = 500;
const KEEP = 5000;
const POLL_MS = 2000;

let next = null;
let paused = false;
let missing = false;
let timer = 0;
let shown = 0;

function addLines(lines, marker) {
  const tail = byId('tail');
  const follow = byId('follow').checked;
  const fragment = document.createDocumentFragment();
  if (marker) fragment.append(el('div', { className: 'line marker' }, marker));
  for (const line of lines) fragment.append(el('div', { className: 'line' }, line));
  tail.append(fragment);
  while (tail.childElementCount > KEEP) tail.firstElementChild.remove();
  shown = tail.childElementCount;
  if (follow) tail.scrollTop = tail.scrollHeight;
  renderCount();
}

function renderCount() {
  byId('line-count').textContent = t('magnet.lines', shown) + (paused ? ' · ' + t('magnet.paused') : '');
  byId('pause').textContent = t(paused ? 'magnet.resume' : 'magnet.pause');
}

async function poll() {
  window.clearTimeout(timer);
  if (paused) return;
  const notice = byId('notice');
  try {
    const answer = await api('GET', next === null ? `/magnet-log?lines=${FIRST_LINES}` : `/magnet-log?since=${next}`);
    missing = !answer.exists;
    if (missing) notify(notice, t('magnet.missing'), 'info');
    else notify(notice, '');
    const restarted = answer.restarted && next !== null;
    next = answer.next;
    if (answer.lines.length || restarted) addLines(answer.lines, restarted ? t('magnet.restarted') : null);
  } catch (error) {
    notify(notice, serverText(error.message), 'error');
  }
  if (!paused) timer = window.setTimeout(poll, POLL_MS);
}

startPage('magnet-log', 'magnet.title').then(() => {
  byId('pause').addEventListener('click', () => {
    paused = !paused;
    renderCount();
    if (!paused) poll();
  });
  byId('clear').addEventListener('click', () => {
    byId('tail').replaceChildren();
    shown = 0;
    renderCount();
  });
  // Lines wrap anew when the window changes width; the newest stay in sight while following.
  window.addEventListener('resize', () => {
    if (byId('follow').checked) byId('tail').scrollTop = byId('tail').scrollHeight;
  });
  onLanguageChange(() => {
    renderCount();
    if (missing) notify(byId('notice'), t('magnet.missing'), 'info');
  });
  renderCount();
  poll();
}).catch(() => {});
