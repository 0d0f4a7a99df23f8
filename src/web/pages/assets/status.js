// The status page: GET /api/v1/status every 2 seconds (the next read starts when the last one
// has ended), and the monitoring switch (POST /api/v1/monitoring).

import {
  api, byId, el, formatBytes, formatClock, formatDuration, formatTime, onLanguageChange,
  publishedChip, serverText, splitPath, startPage, t,
} from './common.js';

const REFRESH_MS = 2000;
const RELEASES_SHOWN = 20;  // of the 100 the API gives; the log page has them all

let last = null;  // the last status read
let lastRead = null;  // when it was read
let stale = false;
let switching = false;
let timer = 0;

function renderMonitoring(status) {
  const toggle = byId('monitoring-switch');
  if (!switching) {
    toggle.checked = status.monitoring;
    toggle.disabled = false;
  }
  byId('monitoring-label').textContent = t(status.monitoring ? 'status.monitoringOn' : 'status.monitoringOff');
  byId('monitoring-card').classList.toggle('on', status.monitoring);
  byId('version').textContent = t('status.version', status.version);
  byId('uptime').textContent = t('status.uptime', formatDuration(status.uptimeSeconds));
}

function renderFolders(status) {
  const list = byId('folders');
  if (!status.monitoring) {
    list.replaceChildren(el('li', { className: 'empty' }, t('status.notMonitoring')));
    return;
  }
  if (status.folders.length === 0) {
    list.replaceChildren(el('li', { className: 'empty' }, t('status.noFolders')));
    return;
  }
  list.replaceChildren(...status.folders.map((folder) => {
    const known = ['watched', 'missing', 'error'].includes(folder.health) ? folder.health : 'error';
    return el('li', { className: 'folder', dataset: { health: known } },
      el('span', { className: 'badge ' + known }, t('status.health.' + known)),
      el('span', { className: 'path' }, folder.path),
      folder.detail ? el('span', { className: 'detail' }, folder.detail) : null);
  }));
}

function stageText(stage) {
  const key = 'status.stage.' + stage;
  const text = t(key);
  return text === key ? stage : text;
}

function renderQueue(status) {
  const list = byId('queue');
  if (status.queue.length === 0) {
    list.replaceChildren(el('li', { className: 'empty' }, t('status.queueEmpty')));
    return;
  }
  list.replaceChildren(...status.queue.map((item) => {
    const { name, folder } = splitPath(item.path);
    const hashing = typeof item.hashingPercent === 'number';
    return el('li', { className: 'queue-item', dataset: { stage: item.stage } },
      el('div', { className: 'item-head' },
        el('span', { className: 'name', title: item.path }, name),
        el('span', { className: 'stage' }, stageText(item.stage))),
      el('div', { className: 'path' }, folder),
      hashing ? el('div', { className: 'progress-line' },
        el('progress', { max: 100, value: item.hashingPercent, attrs: { 'aria-label': stageText(item.stage) } }),
        el('span', { className: 'percent' }, item.hashingPercent + '%')) : null,
      item.started ? el('div', { className: 'meta' }, t('status.startedAt', formatTime(item.started))) : null);
  }));
}

function renderReleases(status) {
  const body = byId('releases').tBodies[0];
  byId('releases-empty').hidden = status.releases.length > 0;
  byId('releases').hidden = status.releases.length === 0;
  body.replaceChildren(...status.releases.slice(0, RELEASES_SHOWN).map((release) => {
    const { name, folder } = splitPath(release.contentPath);
    return el('tr', { dataset: { content: release.contentPath } },
      el('td', { className: 'release', dataset: { label: t('status.col.release') } },
        el('div', null, el('div', { className: 'name' }, name), el('div', { className: 'path' }, folder))),
      el('td', { className: 'time', dataset: { label: t('status.col.added') } }, formatTime(release.added)),
      el('td', { className: 'sites', dataset: { label: t('status.col.sites') } },
        release.sites.map((site) => publishedChip(site.published, site.site))));
  }));
}

function renderDisks(status) {
  const list = byId('disks');
  list.replaceChildren(...status.disks.map((disk) => {
    const role = disk.role === 'torrent' ? t('status.disk.torrent') : t('status.disk.copyTo');
    const children = [
      el('div', { className: 'item-head' }, el('span', { className: 'name' }, role)),
      el('div', { className: 'path' }, disk.path || t('status.disk.unset')),
    ];
    if (disk.available && disk.totalBytes > 0) {
      const used = disk.totalBytes - disk.freeBytes;
      const low = disk.freeBytes / disk.totalBytes < 0.1;
      children.push(el('div', { className: 'progress-line' },
        el('meter', { min: 0, max: disk.totalBytes, value: used, low: disk.totalBytes * 0.8,
          high: disk.totalBytes * 0.9, optimum: 0, attrs: { 'aria-label': role } }),
        el('span', { className: 'free' + (low ? ' low' : '') },
          t('status.disk.free', formatBytes(disk.freeBytes), formatBytes(disk.totalBytes)))));
    } else {
      children.push(el('div', { className: 'badge missing' }, t('status.disk.missing')));
    }
    return el('li', { className: 'disk', dataset: { role: disk.role } }, ...children);
  }));
}

function renderUpdated() {
  const updated = byId('updated');
  updated.classList.toggle('stale', stale);
  updated.textContent = stale ? t('status.stale') : lastRead ? t('status.updated', formatClock(lastRead)) : '';
}

function render() {
  if (last) {
    renderMonitoring(last);
    renderFolders(last);
    renderQueue(last);
    renderReleases(last);
    renderDisks(last);
  }
  renderUpdated();
}

async function refresh() {
  window.clearTimeout(timer);
  try {
    last = await api('GET', '/status');
    lastRead = new Date();
    stale = false;
  } catch (error) {
    stale = true;
  }
  render();
  timer = window.setTimeout(refresh, REFRESH_MS);
}

async function switchMonitoring() {
  const toggle = byId('monitoring-switch');
  const error = byId('monitoring-error');
  const wanted = toggle.checked;
  switching = true;
  toggle.disabled = true;
  error.hidden = true;
  try {
    await api('POST', '/monitoring', { on: wanted });
  } catch (failure) {
    toggle.checked = !wanted;
    error.textContent = serverText(failure.message);
    error.hidden = false;
  } finally {
    switching = false;
    toggle.disabled = false;
  }
  refresh();
}

startPage('status', 'status.title').then(() => {
  byId('monitoring-switch').addEventListener('change', switchMonitoring);
  onLanguageChange(render);
  refresh();
}).catch(() => {});
