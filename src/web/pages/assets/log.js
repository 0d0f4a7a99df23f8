// The publication log: GET /api/v1/log a page at a time (filters, sort and paging are the API's),
// ticks kept across pages, POST /api/v1/log/publish and /api/v1/log/delete for the ticked rows.

import {
  api, byId, confirmAction, el, formatTime, notify, onLanguageChange, publishedChip, serverText,
  startPage, t,
} from './common.js';

const MOST_PER_REQUEST = 1000;  // the API takes 1 to 1000 rows per call
const FOLLOW_UP_MS = 2000;
const FOLLOW_UPS = 10;  // re-reads after a publish request, so the new states show
const SORTS = ['added', 'torrentPath', 'contentPath', 'published', 'boardId', 'site'];

const state = {
  published: 'all', site: '', text: '', sort: 'added', order: 'desc', limit: 100, offset: 0,
};
let page = { total: 0, rows: [] };
const ticks = new Map();  // key -> {contentPath, site}
let loading = 0;
let followUps = 0;
let followTimer = 0;

const key = (row) => row.contentPath + '\u0000' + row.site;

function readUrl() {
  const query = new URLSearchParams(window.location.search);
  const published = query.get('published');
  if (['all', 'published', 'unpublished'].includes(published)) state.published = published;
  state.site = query.get('site') || '';
  state.text = query.get('text') || '';
  if (SORTS.includes(query.get('sort'))) state.sort = query.get('sort');
  if (['asc', 'desc'].includes(query.get('order'))) state.order = query.get('order');
  const limit = Number(query.get('limit'));
  if ([50, 100, 200, 500, 1000].includes(limit)) state.limit = limit;
  const offset = Number(query.get('offset'));
  if (Number.isInteger(offset) && offset > 0) state.offset = offset;
}

function writeUrl() {
  const query = new URLSearchParams();
  for (const [name, value] of Object.entries(state)) query.set(name, String(value));
  window.history.replaceState(null, '', '?' + query.toString());
}

function showState() {
  const filters = byId('filters');
  for (const radio of filters.elements.namedItem('published')) radio.checked = radio.value === state.published;
  filters.elements.namedItem('site').value = state.site;
  filters.elements.namedItem('text').value = state.text;
  byId('page-size').value = String(state.limit);
}

async function load() {
  const query = new URLSearchParams({
    published: state.published, sort: state.sort, order: state.order,
    limit: String(state.limit), offset: String(state.offset),
  });
  if (state.site) query.set('site', state.site);
  if (state.text) query.set('text', state.text);
  const mine = ++loading;
  document.body.classList.add('busy');
  try {
    const answer = await api('GET', '/log?' + query.toString());
    if (mine !== loading) return;  // a later read was started meanwhile
    // Past the end (rows deleted, a narrower filter): the last page instead.
    if (answer.rows.length === 0 && answer.total > 0 && state.offset > 0) {
      state.offset = Math.floor((answer.total - 1) / state.limit) * state.limit;
      load();
      return;
    }
    page = answer;
    writeUrl();
    render();
  } catch (error) {
    if (mine === loading) notify(byId('notice'), serverText(error.message), 'error');
  } finally {
    if (mine === loading) document.body.classList.remove('busy');
  }
}

function renderRow(row) {
  const ticked = ticks.has(key(row));
  const tick = el('input', {
    type: 'checkbox', checked: ticked, className: 'row-tick',
    attrs: { 'aria-label': t('log.tickRow') },
    on: { change: (event) => {
      if (event.target.checked) ticks.set(key(row), { contentPath: row.contentPath, site: row.site });
      else ticks.delete(key(row));
      event.target.closest('tr').classList.toggle('ticked', event.target.checked);
      renderTicks();
    } },
  });
  return el('tr', { className: ticked ? 'ticked' : '', dataset: { content: row.contentPath, site: row.site, published: row.published } },
    el('td', { className: 'tick' }, tick),
    el('td', { className: 'path', dataset: { label: t('log.col.torrentPath') } }, row.torrentPath),
    el('td', { className: 'path', dataset: { label: t('log.col.contentPath') } }, row.contentPath),
    el('td', { className: 'state', dataset: { label: t('log.col.published') } }, publishedChip(row.published)),
    el('td', { className: 'time', dataset: { label: t('log.col.added') } }, formatTime(row.added)),
    el('td', { className: 'number', dataset: { label: t('log.col.boardId') } }, String(row.boardId)),
    el('td', { className: 'site', dataset: { label: t('log.col.site') } }, row.site));
}

function pageCount() {
  return Math.max(1, Math.ceil(page.total / state.limit));
}

function render() {
  const table = byId('log-table');
  table.tBodies[0].replaceChildren(...page.rows.map(renderRow));
  byId('log-empty').hidden = page.rows.length > 0;
  for (const header of table.tHead.querySelectorAll('th[data-sort]')) {
    const sorted = header.dataset.sort === state.sort;
    if (sorted) header.setAttribute('aria-sort', state.order === 'asc' ? 'ascending' : 'descending');
    else header.removeAttribute('aria-sort');
    header.querySelector('button').title = t('log.sortBy');
  }
  const current = Math.floor(state.offset / state.limit) + 1;
  const pages = pageCount();
  byId('total').textContent = t('log.total', page.total);
  byId('page-of').textContent = t('log.page', current, pages);
  byId('first-page').disabled = byId('previous-page').disabled = current <= 1;
  byId('next-page').disabled = byId('last-page').disabled = current >= pages;
  const goTo = byId('go-to').elements.namedItem('page');
  goTo.max = String(pages);
  goTo.placeholder = String(current);
  renderTicks();
}

function renderTicks() {
  const count = ticks.size;
  byId('ticked').textContent = count ? t('log.ticked', count) : '';
  byId('clear-ticks').hidden = count === 0;
  const onPage = page.rows.filter((row) => ticks.has(key(row))).length;
  const all = byId('tick-page');
  all.checked = page.rows.length > 0 && onPage === page.rows.length;
  all.indeterminate = onPage > 0 && onPage < page.rows.length;
}

function goToPage(number) {
  const pages = pageCount();
  const wanted = Math.min(Math.max(1, number), pages);
  state.offset = (wanted - 1) * state.limit;
  load();
}

function filtersChanged() {
  const filters = byId('filters');
  state.published = filters.elements.namedItem('published').value;
  state.site = filters.elements.namedItem('site').value.trim();
  state.text = filters.elements.namedItem('text').value;
  state.offset = 0;
  load();
}

// The ticked rows in calls of at most 1000; resolves with the answers.
async function sendTicked(path) {
  const rows = [...ticks.values()];
  const answers = [];
  for (let first = 0; first < rows.length; first += MOST_PER_REQUEST)
    answers.push(await api('POST', path, { rows: rows.slice(first, first + MOST_PER_REQUEST) }));
  return answers;
}

function countReasons(answers, reason) {
  return answers.reduce((sum, answer) => sum + answer.skipped.filter((s) => s.reason === reason).length, 0);
}

async function publishTicked() {
  const notice = byId('notice');
  if (ticks.size === 0) {
    notify(notice, t('log.nothingTicked'), 'error');
    return;
  }
  try {
    const answers = await sendTicked('/log/publish');
    const requested = answers.reduce((sum, answer) => sum + answer.requested, 0);
    const queued = answers.reduce((sum, answer) => sum + answer.queued, 0);
    const parts = [t('log.published', queued)];
    if (requested > queued) parts.push(t('log.notTaken', requested - queued));
    const notZero = countReasons(answers, 'published state is not 0');
    const missing = countReasons(answers, 'no such row');
    if (notZero) parts.push(t('log.skippedNotZero', notZero));
    if (missing) parts.push(t('log.skippedMissing', missing));
    notify(notice, parts.join(' '), queued > 0 ? 'ok' : 'info');
    ticks.clear();
    followUps = FOLLOW_UPS;
    followUp();
  } catch (error) {
    notify(notice, serverText(error.message), 'error');
  }
}

// Publishing runs in the background: the page reads the rows again a few times.
function followUp() {
  window.clearTimeout(followTimer);
  load();
  if (--followUps > 0) followTimer = window.setTimeout(followUp, FOLLOW_UP_MS);
}

async function deleteTicked() {
  const notice = byId('notice');
  if (ticks.size === 0) {
    notify(notice, t('log.nothingTicked'), 'error');
    return;
  }
  if (!(await confirmAction(t('log.confirmDelete', ticks.size), t('common.delete')))) return;
  try {
    const answers = await sendTicked('/log/delete');
    const deleted = answers.reduce((sum, answer) => sum + answer.deleted, 0);
    const gone = countReasons(answers, 'no such row');
    notify(notice, [t('log.deleted', deleted), gone ? t('log.deleteSkipped', gone) : ''].join(' ').trim(), 'ok');
    ticks.clear();
    load();
  } catch (error) {
    notify(notice, serverText(error.message), 'error');
    load();
  }
}

async function loadSites() {
  try {
    const answer = await api('GET', '/settings/sites');
    byId('site-list').replaceChildren(...answer.sites.map((site) => el('option', { value: site.domain })));
  } catch (error) {
    // The list only helps typing; the filter works without it.
  }
}

function wire() {
  const filters = byId('filters');
  filters.addEventListener('submit', (event) => {
    event.preventDefault();
    filtersChanged();
  });
  for (const radio of filters.elements.namedItem('published')) radio.addEventListener('change', filtersChanged);
  // Typing reads the log again once the operator pauses; Enter at once.
  let typing = 0;
  for (const name of ['site', 'text']) {
    const input = filters.elements.namedItem(name);
    input.addEventListener('input', () => {
      window.clearTimeout(typing);
      typing = window.setTimeout(filtersChanged, 400);
    });
    input.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      window.clearTimeout(typing);
      filtersChanged();
    });
  }
  for (const header of byId('log-table').tHead.querySelectorAll('th[data-sort]')) {
    header.querySelector('button').addEventListener('click', () => {
      const sort = header.dataset.sort;
      if (state.sort === sort) state.order = state.order === 'asc' ? 'desc' : 'asc';
      else {
        state.sort = sort;
        state.order = sort === 'added' ? 'desc' : 'asc';
      }
      state.offset = 0;
      load();
    });
  }
  byId('tick-page').addEventListener('change', (event) => {
    for (const row of page.rows) {
      if (event.target.checked) ticks.set(key(row), { contentPath: row.contentPath, site: row.site });
      else ticks.delete(key(row));
    }
    render();
  });
  byId('clear-ticks').addEventListener('click', () => {
    ticks.clear();
    render();
  });
  byId('publish').addEventListener('click', publishTicked);
  byId('delete').addEventListener('click', deleteTicked);
  byId('refresh').addEventListener('click', () => {
    notify(byId('notice'), '');
    load();
  });
  byId('first-page').addEventListener('click', () => goToPage(1));
  byId('previous-page').addEventListener('click', () => goToPage(Math.floor(state.offset / state.limit)));
  byId('next-page').addEventListener('click', () => goToPage(Math.floor(state.offset / state.limit) + 2));
  byId('last-page').addEventListener('click', () => goToPage(pageCount()));
  byId('go-to').addEventListener('submit', (event) => {
    event.preventDefault();
    const input = event.target.elements.namedItem('page');
    const number = Number(input.value);
    if (Number.isInteger(number) && number > 0) goToPage(number);
    input.value = '';
  });
  byId('page-size').addEventListener('change', (event) => {
    const first = state.offset;
    state.limit = Number(event.target.value);
    state.offset = Math.floor(first / state.limit) * state.limit;
    load();
  });
  onLanguageChange(render);
}

readUrl();
startPage('log', 'log.title').then(() => {
  showState();
  wire();
  loadSites();
  load();
}).catch(() => {});
