// The settings page: the global settings, the sites (passwords written only), the monitored
// folders, the feature strings and the options, each read and changed through /api/v1/settings.
// A refusal of the API is shown beside the field it is about; nothing is changed then.

import {
  api, byId, clearFieldErrors, confirmAction, el, onLanguageChange, serverText, showApiError,
  showFieldError, startPage, t, wholeNumber,
} from './common.js';

const SAVED_MS = 4000;

const LIST_ITEM_SEPARATOR = '每一项中不能包含“|”或换行符！';
const DOMAIN_MISSING = '网址不能为空';
const DOMAIN_EXISTS = '该网址已经存在，禁止重复添加！';
const SITE_SEPARATOR = '网站信息中不能包含“:”或“|”字符！';
const PASSWORD_NOT_PROTECTED = '密码无法加密保存，未添加该网站！';
const EMPTY_INPUT = '输入信息不能为空，请重新填写！';
const FEATURE_MISSING = '特征字符串不能为空！';
const INI_MISSING = '此配置文件路径不存在！';
const INTERVAL_RANGE = '发布间隔必须是0到86400秒之间的整数！';

let sites = [];
let folders = [];
let features = [];
let editingDomain = null;  // the site the site form changes; null while it adds one

function field(form, name) {
  return form.elements.namedItem(name);
}

function saved(form) {
  const note = form.querySelector('.saved');
  note.textContent = t('common.saved');
  window.clearTimeout(Number(note.dataset.timer || 0));
  note.dataset.timer = String(window.setTimeout(() => {
    note.textContent = '';
  }, SAVED_MS));
}

// Runs one change: clears the old messages, disables the form's buttons while it runs, shows a
// refusal beside its field.
async function submitting(form, locate, change) {
  clearFieldErrors(form);
  form.querySelector('.saved').textContent = '';
  const buttons = form.querySelectorAll('button');
  for (const button of buttons) button.disabled = true;
  try {
    await change();
    saved(form);
  } catch (error) {
    if (error.local) showFieldError(form, error.field, error.message);
    else showApiError(form, error, locate);
  } finally {
    for (const button of buttons) button.disabled = false;
  }
}

// A whole number of a field, or a refusal before anything is sent.
function numberOf(form, name) {
  const value = wholeNumber(field(form, name));
  if (Number.isNaN(value)) {
    const error = new Error(t('error.wholeNumber'));
    error.local = true;
    error.field = name;
    throw error;
  }
  return value;
}

function lines(text) {
  return text.split(/\r?\n/).map((line) => line.trim()).filter((line) => line !== '');
}

// ---- global settings

function showGlobal(global) {
  const form = byId('global-form');
  for (const name of ['torrentDir', 'copyToDir', 'promoDir']) field(form, name).value = global[name];
  field(form, 'trackers').value = global.trackers.join('\n');
  field(form, 'nodes').value = global.nodes.join('\n');
  field(form, 'triggerTypes').value = global.triggerTypes.join('|');
}

function wireGlobal() {
  const form = byId('global-form');
  const locate = (message) => {
    if (message !== LIST_ITEM_SEPARATOR) return null;
    // The trigger types are split at "|" here, so only the two lists can hold one.
    return ['trackers', 'nodes'].find((name) => field(form, name).value.includes('|')) || 'trackers';
  };
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    submitting(form, locate, async () => {
      const body = {
        torrentDir: field(form, 'torrentDir').value,
        copyToDir: field(form, 'copyToDir').value,
        promoDir: field(form, 'promoDir').value,
        trackers: lines(field(form, 'trackers').value),
        nodes: lines(field(form, 'nodes').value),
        triggerTypes: field(form, 'triggerTypes').value.split('|').map((item) => item.trim()).filter((item) => item !== ''),
      };
      showGlobal(await api('PUT', '/settings/global', body));
    });
  });
}

// ---- sites

function renderSites() {
  const body = byId('sites-table').tBodies[0];
  byId('sites-empty').hidden = sites.length > 0;
  byId('sites-table').hidden = sites.length === 0;
  body.replaceChildren(...sites.map((site) => el('tr', { dataset: { domain: site.domain }, className: site.usable ? '' : 'unusable' },
    el('td', { className: 'path', dataset: { label: t('settings.col.domain') } }, site.domain),
    el('td', { dataset: { label: t('settings.col.account') } }, site.account),
    el('td', { className: 'password-state', dataset: { label: t('settings.col.password') } },
      t(site.hasPassword ? 'settings.passwordSet' : 'settings.passwordUnset')),
    el('td', { className: 'number', dataset: { label: t('settings.col.siteType') } }, String(site.siteType)),
    el('td', { className: 'number', dataset: { label: t('settings.col.boardId') } }, String(site.boardId)),
    el('td', { dataset: { label: t('settings.usable') } },
      el('span', { className: 'badge ' + (site.usable ? 'watched' : 'missing') },
        t(site.usable ? 'settings.usable' : 'settings.unusable'))),
    el('td', { className: 'actions' },
      el('button', { type: 'button', className: 'secondary small edit', on: { click: () => editSite(site) } }, t('settings.editSite')),
      el('button', { type: 'button', className: 'danger small delete', on: { click: () => deleteSite(site) } }, t('settings.deleteSite'))))));
}

function siteFormMode() {
  const form = byId('site-form');
  const editing = editingDomain !== null;
  field(form, 'domain').readOnly = editing;
  field(form, 'password').placeholder = editing ? t('settings.passwordKeep') : '';
  byId('clear-password-line').hidden = !editing;
  byId('site-cancel').hidden = !editing;
  byId('site-form-title').textContent = editing ? t('settings.editing', editingDomain) : t('settings.addSite');
  byId('site-submit').textContent = editing ? t('settings.saveSite') : t('settings.addSite');
}

function resetSiteForm() {
  const form = byId('site-form');
  editingDomain = null;
  form.reset();
  clearFieldErrors(form);
  siteFormMode();
}

function editSite(site) {
  const form = byId('site-form');
  resetSiteForm();
  editingDomain = site.domain;
  field(form, 'domain').value = site.domain;
  field(form, 'account').value = site.account;
  field(form, 'siteType').value = String(site.siteType);
  field(form, 'boardId').value = String(site.boardId);
  siteFormMode();
  form.scrollIntoView({ block: 'nearest' });
  field(form, 'account').focus();
}

async function deleteSite(site) {
  if (!(await confirmAction(t('settings.confirmDeleteSite', site.domain), t('settings.deleteSite')))) return;
  const form = byId('site-form');
  clearFieldErrors(form);
  try {
    sites = (await api('DELETE', '/settings/sites?domain=' + encodeURIComponent(site.domain))).sites;
    if (editingDomain === site.domain) resetSiteForm();
    renderSites();
  } catch (error) {
    showFieldError(form, 'form', serverText(error.message));
  }
}

function wireSites() {
  const form = byId('site-form');
  const locate = (message) => {
    if (message === DOMAIN_MISSING || message === DOMAIN_EXISTS) return 'domain';
    if (message === PASSWORD_NOT_PROTECTED) return 'password';
    if (message === SITE_SEPARATOR) {
      const holds = (text) => /[:|]/.test(text);
      if (holds(field(form, 'domain').value.replaceAll('http://', ''))) return 'domain';
      if (holds(field(form, 'account').value)) return 'account';
      return 'domain';
    }
    return null;
  };
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    submitting(form, locate, async () => {
      // A password is never kept in the page, whatever the answer.
      const password = field(form, 'password').value;
      field(form, 'password').value = '';
      const siteType = numberOf(form, 'siteType');
      const boardId = numberOf(form, 'boardId');
      const body = { account: field(form, 'account').value };
      if (siteType !== null) body.siteType = siteType;
      if (boardId !== null) body.boardId = boardId;
      let answer;
      if (editingDomain === null) {
        body.domain = field(form, 'domain').value;
        if (password !== '') body.password = password;
        answer = await api('POST', '/settings/sites', body);
      } else {
        if (password !== '') body.password = password;
        else if (field(form, 'clearPassword').checked) body.password = '';
        answer = await api('PUT', '/settings/sites?domain=' + encodeURIComponent(editingDomain), body);
      }
      sites = answer.sites;
      renderSites();
      resetSiteForm();
    });
  });
  byId('site-cancel').addEventListener('click', resetSiteForm);
}

// ---- monitored folders

function renderFolders() {
  const body = byId('folders-table').tBodies[0];
  byId('folders-empty').hidden = folders.length > 0;
  byId('folders-table').hidden = folders.length === 0;
  body.replaceChildren(...folders.map((folder) => el('tr', { dataset: { folder: folder.folder } },
    el('td', { className: 'path', dataset: { label: t('settings.col.folder') } }, folder.folder),
    el('td', { className: 'path', dataset: { label: t('settings.col.copyToPath') } }, folder.copyToPath),
    el('td', { dataset: { label: t('settings.col.filter') } }, folder.filter),
    el('td', { className: 'number', dataset: { label: t('settings.col.folderBoardId') } }, String(folder.boardId)),
    el('td', { dataset: { label: t('settings.col.copyMode') } }, t('settings.copyMode.' + folder.copyMode)),
    el('td', { className: 'actions' },
      el('button', { type: 'button', className: 'secondary small edit', on: { click: () => editFolder(folder) } }, t('settings.editSite')),
      el('button', { type: 'button', className: 'danger small delete', on: { click: () => deleteFolder(folder) } }, t('common.delete'))))));
}

function editFolder(folder) {
  const form = byId('folder-form');
  clearFieldErrors(form);
  field(form, 'folder').value = folder.folder;
  field(form, 'copyToPath').value = folder.copyToPath;
  field(form, 'filter').value = folder.filter;
  field(form, 'boardId').value = String(folder.boardId);
  field(form, 'copyMode').value = String(folder.copyMode);
  form.scrollIntoView({ block: 'nearest' });
  field(form, 'folder').focus();
}

async function deleteFolder(folder) {
  if (!(await confirmAction(t('settings.confirmDeleteFolder', folder.folder), t('common.delete')))) return;
  const form = byId('folder-form');
  clearFieldErrors(form);
  try {
    folders = (await api('DELETE', '/settings/folders?folder=' + encodeURIComponent(folder.folder))).folders;
    renderFolders();
  } catch (error) {
    showFieldError(form, 'form', serverText(error.message));
  }
}

function wireFolders() {
  const form = byId('folder-form');
  const locate = (message) => {
    if (message !== EMPTY_INPUT) return null;
    const blank = (name) => field(form, name).value !== '' && field(form, name).value.trim() === '';
    if (field(form, 'folder').value.trim() === '') return 'folder';
    return ['copyToPath', 'filter'].find(blank) || 'folder';
  };
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    submitting(form, locate, async () => {
      const boardId = numberOf(form, 'boardId');
      const body = {
        folder: field(form, 'folder').value,
        copyToPath: field(form, 'copyToPath').value,
        filter: field(form, 'filter').value,
        copyMode: Number(field(form, 'copyMode').value),
      };
      if (boardId !== null) body.boardId = boardId;
      folders = (await api('PUT', '/settings/folders', body)).folders;
      renderFolders();
      form.reset();
    });
  });
}

// ---- feature strings

function renderFeatures() {
  const body = byId('features-table').tBodies[0];
  byId('features-empty').hidden = features.length > 0;
  byId('features-table').hidden = features.length === 0;
  body.replaceChildren(...features.map((feature) => el('tr', { dataset: { feature: feature.feature } },
    el('td', { dataset: { label: t('settings.col.feature') } }, feature.feature),
    el('td', { className: 'path', dataset: { label: t('settings.col.iniPath') } }, feature.iniPath),
    el('td', { className: 'actions' },
      el('button', { type: 'button', className: 'danger small delete', on: { click: () => deleteFeature(feature) } }, t('common.delete'))))));
}

async function deleteFeature(feature) {
  if (!(await confirmAction(t('settings.confirmDeleteFeature', feature.feature), t('common.delete')))) return;
  const form = byId('feature-form');
  clearFieldErrors(form);
  try {
    features = (await api('DELETE', '/settings/features?feature=' + encodeURIComponent(feature.feature))).features;
    renderFeatures();
  } catch (error) {
    showFieldError(form, 'form', serverText(error.message));
  }
}

function wireFeatures() {
  const form = byId('feature-form');
  const locate = (message) => {
    if (message === FEATURE_MISSING) return 'feature';
    if (message === INI_MISSING) return 'iniPath';
    return null;
  };
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    submitting(form, locate, async () => {
      const body = { feature: field(form, 'feature').value, iniPath: field(form, 'iniPath').value };
      features = (await api('PUT', '/settings/features', body)).features;
      renderFeatures();
      form.reset();
    });
  });
}

// ---- options

const SWITCHES = ['autoPublish', 'autoStart', 'ftpCheck', 'privateTorrent'];

function showOptions(options) {
  const form = byId('options-form');
  for (const name of SWITCHES) field(form, name).checked = options[name];
  field(form, 'publishInterval').value = String(options.publishInterval);
  field(form, 'promoTag').value = options.promoTag;
}

function wireOptions() {
  const form = byId('options-form');
  const locate = (message) => (message === INTERVAL_RANGE ? 'publishInterval' : null);
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    submitting(form, locate, async () => {
      const body = { promoTag: field(form, 'promoTag').value };
      for (const name of SWITCHES) body[name] = field(form, name).checked;
      const interval = numberOf(form, 'publishInterval');
      if (interval !== null) body.publishInterval = interval;
      showOptions(await api('PUT', '/settings/options', body));
    });
  });
}

// ----

async function loadAll() {
  const [global, siteList, folderList, featureList, options] = await Promise.all([
    api('GET', '/settings/global'), api('GET', '/settings/sites'), api('GET', '/settings/folders'),
    api('GET', '/settings/features'), api('GET', '/settings/options'),
  ]);
  showGlobal(global);
  sites = siteList.sites;
  folders = folderList.folders;
  features = featureList.features;
  renderSites();
  renderFolders();
  renderFeatures();
  showOptions(options);
}

startPage('settings', 'settings.title').then(async () => {
  wireGlobal();
  wireSites();
  wireFolders();
  wireFeatures();
  wireOptions();
  onLanguageChange(() => {
    renderSites();
    renderFolders();
    renderFeatures();
    siteFormMode();
  });
  siteFormMode();
  await loadAll();
  document.body.classList.add('loaded');
}).catch(() => {});
