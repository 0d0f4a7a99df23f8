// The login page: the password goes to POST /api/v1/login; the session cookie it sets is HttpOnly,
// so the page keeps nothing itself and goes on to the page asked for (or the status page).

import { api, applyTexts, byId, clearFieldErrors, serverText, showFieldError, t } from './common.js';
import { language, onLanguageChange, setLanguage } from './i18n.js';

// Only a path of this console is a place to go on to.
function nextPage() {
  const next = new URLSearchParams(window.location.search).get('next');
  if (!next || !next.startsWith('/') || next.startsWith('//') || next.startsWith('/\\')) return '/';
  if (next.startsWith('/login.html') || next.startsWith('/api/')) return '/';
  return next;
}

const form = byId('login-form');
const setTitle = () => {
  document.title = t('login.title') + ' — Tesspar';
};
setTitle();
onLanguageChange(setTitle);
applyTexts(document);
byId('language-switch').addEventListener('click', () => setLanguage(language() === 'en' ? 'zh' : 'en'));

form.addEventListener('submit', async (event) => {
  event.preventDefault();
  clearFieldErrors(form);
  const input = form.elements.namedItem('password');
  const button = form.querySelector('button[type=submit]');
  button.disabled = true;
  try {
    await api('POST', '/login', { password: input.value });
    input.value = '';
    window.location.assign(nextPage());
  } catch (error) {
    input.value = '';
    if (error.status === 401) showFieldError(form, 'password', t('login.wrong'));
    else if (error.status === 429) showFieldError(form, 'password', t('login.blocked', error.retryAfter || 60));
    else if (error.status === 503) showFieldError(form, 'form', t('login.noPassword') + ' ' + error.message);
    else showFieldError(form, 'form', serverText(error.message));
  } finally {
    button.disabled = false;
  }
});

// Already logged in: straight on.
fetch('/api/v1/session', { credentials: 'same-origin', cache: 'no-store' })
  .then((response) => {
    if (response.ok) window.location.replace(nextPage());
  })
  .catch(() => {});
