#!/usr/bin/python3
"""The web console's pages in a real browser, against the real headless program.

Debian's chromium, driven by chromium-driver through python3-selenium (scripts/install-deps.sh
installs the three), opens the pages the program serves on a loopback port. The program publishes
to a fake type 1 site, a small HTTP server on loopback whose answers the test chooses. Nothing
leaves 127.0.0.1: the browser is started without its background services and resolves no other
host.

    /usr/bin/python3 tests/browser/console_pages_test.py --tesspar build/dev/tesspar \
        [--screenshots DIR] [--keep]

Screenshots of every page at 1280x800 and at a phone's 390x844 go to DIR (default
./browser-screenshots). The tests run in order and share one program and one browser: the
scenario goes from an empty program to a published release.
"""

import argparse
import base64
import http.server
import json
import os
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException, TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

PASSWORD = 'a long web console passphrase'
SITE_PASSWORD = 'site-secret-9f3k'
SITE = 'alpha'  # the fake site's path segment
SITE_DOMAIN = '127.0.0.1/' + SITE
BULK_ROWS = 100000
DESKTOP = (1280, 800)
PHONE = (390, 844)
# Big enough that hashing it takes a moment, so the queue shows its progress bar; sparse, so it
# costs no disk space, and moved (copy mode 0) into the copy-to folder, not copied.
RELEASE_BYTES = 3 * 1024 * 1024 * 1024

ARGS = None


def free_port():
    with socket.socket() as probe:
        probe.bind(('127.0.0.1', 0))
        return probe.getsockname()[1]


class FakeSite:
    """A type 1 site on loopback: every request is noted; 'ok' answers 200 "ok" (a post counts as
    published), 'fail' answers 500. Posts may be held back a while to keep a release in the queue."""

    def __init__(self):
        self.mode = 'ok'
        self.post_delay = 0.0
        self.lock = threading.Lock()
        self.requests = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = 'HTTP/1.1'

            def answer(self):
                length = int(self.headers.get('Content-Length') or 0)
                body = self.rfile.read(length) if length else b''
                with site.lock:
                    site.requests.append((time.monotonic(), self.command, self.path, body, site.mode))
                    mode, delay = site.mode, site.post_delay
                if mode == 'ok' and delay and 'do.php' in self.path:
                    time.sleep(delay)
                status, text = (200, b'ok') if mode == 'ok' else (500, b'server error')
                self.send_response(status)
                self.send_header('Content-Type', 'text/html; charset=utf-8')
                self.send_header('Content-Length', str(len(text)))
                self.end_headers()
                self.wfile.write(text)

            do_GET = answer
            do_POST = answer

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def posts(self, text, since=0.0):
        """The posts (do.php) that held `text` and arrived after `since`, with the mode then."""
        with self.lock:
            return [r for r in self.requests
                    if r[0] >= since and 'do.php' in r[2] and text.encode() in r[3]]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class Program:
    """The headless program in a folder of its own, with the web console on a free port."""

    def __init__(self, executable, root, site_port):
        self.executable = executable
        self.root = root
        self.home = os.path.join(root, 'home')
        self.port = free_port()
        for folder in ('home', 'run', 'config', 'watch', 'bt', 'torrents', 'promo', 'stage'):
            os.makedirs(os.path.join(root, folder), exist_ok=True)
        os.chmod(os.path.join(root, 'run'), 0o700)
        with open(os.path.join(self.home, 'needlog.ini'), 'w'):
            pass
        with open(os.path.join(self.home, 'tesspar.ini'), 'w') as ini:
            ini.write('\n'.join([
                f'WebPort={self.port}', f'SitePort={site_port}', 'AutoPublishIntervalSeconds=2',
                'QuietSeconds=0', 'ConnectTimeout=5', 'StallTimeout=20', '']))
        self.env = dict(os.environ)
        self.env.update({'XDG_RUNTIME_DIR': os.path.join(root, 'run'),
                         'XDG_CONFIG_HOME': os.path.join(root, 'config'),
                         'QT_QPA_PLATFORM': 'offscreen', 'ASAN_OPTIONS': 'detect_leaks=0'})
        self.env.pop('TESSPAR_HOME', None)
        self.process = None
        self.stderr = None

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def set_password(self, password):
        subprocess.run([self.executable, '--home', self.home, '--set-web-password'],
                       input=(password + '\n').encode(), env=self.env, check=True, timeout=60,
                       stdout=subprocess.DEVNULL)

    def start(self):
        self.stderr = open(self.path('program-stderr.txt'), 'ab')
        self.process = subprocess.Popen([self.executable, '--headless', '--home', self.home],
                                        env=self.env, stdout=subprocess.DEVNULL, stderr=self.stderr)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError('the program ended at its start:\n' + self.diagnostics())
            try:
                with urllib.request.urlopen(self.url('/login.html'), timeout=2) as answer:
                    if answer.status == 200:
                        return
            except (urllib.error.URLError, ConnectionError, socket.timeout):
                time.sleep(0.2)
        raise RuntimeError('the web console did not answer within 60 s:\n' + self.diagnostics())

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.stderr:
            self.stderr.close()

    def url(self, path):
        return f'http://127.0.0.1:{self.port}{path}'

    def database(self):
        return os.path.join(self.home, 'SetSeedDirInfo.mdb')

    def magnet_log(self):
        try:
            with open(os.path.join(self.home, 'magnet.log'), 'rb') as log:
                return log.read().decode('utf-16-le', errors='replace')
        except OSError:
            return ''

    def diagnostics(self):
        text = '--- magnet.log (end)\n' + self.magnet_log()[-6000:]
        try:
            with open(self.path('program-stderr.txt'), 'rb') as err:
                text += '\n--- standard error\n' + err.read().decode(errors='replace')[-4000:]
        except OSError:
            pass
        return text

    def add_bulk_rows(self, count):
        """PostLog rows of a site the program does not know, none of them at "0" (so no retry pass
        takes them), older than anything the scenario writes."""
        rows = []
        for i in range(count):
            rows.append((f'/srv/torrents/bulk-{i:06d}.torrent', f'/srv/bt/bulk-{i:06d}',
                         '1' if i % 3 == 0 else '-1',
                         time.strftime('%Y-%m-%d %H:%M:%S', time.gmtime(1700000000 + i)) + '.000',
                         str(i % 500), f'bulk{i % 4}.example'))
        db = sqlite3.connect(self.database(), timeout=30)
        with db:
            db.executemany('INSERT INTO PostLog VALUES (?, ?, ?, ?, ?, ?)', rows)
        db.close()


def chromium(user_data_dir):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in ('--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--no-first-run',
                 '--no-default-browser-check', '--disable-default-apps', '--disable-extensions',
                 '--disable-domain-reliability', '--disable-client-side-phishing-detection',
                 '--no-proxy-server', '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1',
                 '--disable-dev-shm-usage', '--hide-scrollbars', '--lang=zh-CN',
                 '--force-device-scale-factor=1', f'--window-size={DESKTOP[0]},{DESKTOP[1]}',
                 f'--user-data-dir={user_data_dir}'):
        options.add_argument(flag)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    service = Service(executable_path='/usr/bin/chromedriver')
    driver = webdriver.Chrome(service=service, options=options)
    driver.set_page_load_timeout(30)
    driver.set_script_timeout(30)
    return driver


class ConsolePagesTest(unittest.TestCase):
    """The tests run in the order of their numbers and share the program and the browser."""

    @classmethod
    def setUpClass(cls):
        cls.started = time.monotonic()
        cls.root = tempfile.mkdtemp(prefix='tesspar-browser-')
        cls.shots = os.path.abspath(ARGS.screenshots)
        os.makedirs(cls.shots, exist_ok=True)
        cls.site = FakeSite()
        cls.program = Program(os.path.abspath(ARGS.tesspar), cls.root, cls.site.port)
        cls.program.set_password(PASSWORD)
        cls.program.start()
        cls.program.add_bulk_rows(BULK_ROWS)
        cls.driver = chromium(os.path.join(cls.root, 'chromium-profile'))
        cls.browser_log = []

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.quit()
        finally:
            cls.program.stop()
            cls.site.stop()
            if not ARGS.keep:
                shutil.rmtree(cls.root, ignore_errors=True)
            print(f'\nbrowser tests: {time.monotonic() - cls.started:.1f} s; screenshots in {cls.shots}',
                  file=sys.stderr)

    def setUp(self):
        self.began = time.monotonic()

    def tearDown(self):
        print(f'  ({time.monotonic() - self.began:.1f} s)', file=sys.stderr, end=' ')

    def run(self, result=None):
        failures = len(result.failures) + len(result.errors) if result else 0
        super().run(result)
        if result and len(result.failures) + len(result.errors) > failures:
            print('\n' + self.program.diagnostics(), file=sys.stderr)
            self.shoot('failure-' + self._testMethodName, phone=False)

    # ---- helpers

    @property
    def d(self):
        return self.driver

    def wait(self, condition, timeout=15, message=''):
        def safe(driver):
            try:
                return condition(driver)
            except StaleElementReferenceException:
                return False
        return WebDriverWait(self.d, timeout, poll_frequency=0.1).until(safe, message)

    def open(self, path, ready=True):
        self.d.get(self.program.url(path))
        if ready:
            self.wait(lambda d: 'ready' in d.find_element(By.TAG_NAME, 'body').get_attribute('class'),
                      message=f'{path} did not start')

    def css(self, selector):
        return self.d.find_element(By.CSS_SELECTOR, selector)

    def all(self, selector):
        return self.d.find_elements(By.CSS_SELECTOR, selector)

    def text(self, selector):
        return self.css(selector).text

    def fill(self, selector, value):
        field = self.css(selector)
        field.clear()
        if value:
            field.send_keys(value)

    def api_get(self, path):
        """A GET of the API from the page, with the browser's session."""
        return self.d.execute_async_script(
            'const done = arguments[arguments.length - 1];'
            'fetch("/api/v1" + arguments[0], {credentials: "same-origin"})'
            '.then(r => r.json().then(j => done({status: r.status, body: j})))'
            '.catch(e => done({status: 0, body: String(e)}));', path)

    def shoot(self, name, phone=True, full=True):
        """Screenshots of the page now shown at 1280x800 and at 390x844, of the whole page."""
        sizes = [('1280', DESKTOP, False)] + ([('390', PHONE, True)] if phone else [])
        for label, (width, height), mobile in sizes:
            self.d.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': mobile})
            time.sleep(0.3)
            shot = {'format': 'png'}
            if full:
                metrics = self.d.execute_cdp_cmd('Page.getLayoutMetrics', {})
                size = metrics['cssContentSize']
                shot.update({'captureBeyondViewport': True, 'clip': {
                    'x': 0, 'y': 0, 'width': width, 'height': max(height, min(size['height'], 6000)),
                    'scale': 1}})
            data = self.d.execute_cdp_cmd('Page.captureScreenshot', shot)['data']
            with open(os.path.join(self.shots, f'{name}-{label}.png'), 'wb') as png:
                png.write(base64.b64decode(data))
        self.d.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})

    def take_browser_log(self):
        entries = self.d.get_log('browser')
        self.browser_log.extend(entries)
        return entries

    def field_error(self, form, field):
        return self.css(f'#{form} .field-error[data-for="{field}"]')

    def settings_state(self):
        return {name: self.api_get('/settings/' + name)['body']
                for name in ('global', 'sites', 'folders', 'features', 'options')}

    def click_switch(self):
        before = self.css('#monitoring-switch').is_selected()
        self.css('label.switch').click()
        self.wait(lambda d: self.css('#monitoring-switch').is_selected() != before
                  and self.css('#monitoring-switch').is_enabled())
        # The page reads the status again after the switch; its label follows the program.
        label = '监控中……' if not before else '开始监控'
        self.wait(lambda d: self.text('#monitoring-label') == label)

    def log_rows(self):
        """The rows the log page shows (read in one call: a page may hold 1000)."""
        return self.d.execute_script(
            'return [...document.querySelectorAll("#log-table tbody tr")].map(r => ({'
            'content: r.dataset.content, site: r.dataset.site, published: r.dataset.published,'
            'board: r.querySelector("td.number").textContent}));')

    def wait_log_loaded(self, total_text):
        self.wait(lambda d: self.text('#total') == total_text and 'busy' not in
                  d.find_element(By.TAG_NAME, 'body').get_attribute('class'),
                  message=f'the log did not show "{total_text}" (it shows "{self.text("#total")}")')

    def drop_release(self, name):
        """A release arriving whole in the watched folder, as an FTP server renames an upload."""
        staged = self.program.path('stage', name + '.mkv')
        with open(staged, 'wb') as release:
            release.truncate(RELEASE_BYTES)
            release.seek(0)
            release.write(name.encode() * 1000)
        os.rename(staged, self.program.path('watch', name + '.mkv'))
        return self.program.path('bt', name)

    # ---- the tests, in order

    def test_01_login_refuses_a_wrong_password_and_goes_on_to_the_page_asked_for(self):
        self.d.get(self.program.url('/log.html'))
        self.wait(lambda d: '/login.html' in d.current_url, message='no session did not lead to login')
        self.assertIn('next=%2Flog.html', self.d.current_url)
        self.shoot('login')
        self.fill('#password', 'not the password')
        self.css('#login-form button[type=submit]').click()
        error = self.field_error('login-form', 'password')
        self.wait(lambda d: error.is_displayed())
        self.assertEqual(error.text, '密码错误。')
        self.assertEqual(self.css('#password').get_attribute('value'), '', 'a password stayed in the field')
        self.fill('#password', PASSWORD)
        self.css('#login-form button[type=submit]').click()
        self.wait(lambda d: d.current_url.endswith('/log.html'), message='login did not go on to the log')
        self.open('/')
        self.assertEqual(self.css('nav a[aria-current=page]').text, '状态')

    def test_02_settings_made_on_the_page_reach_the_program(self):
        self.open('/settings.html')
        self.wait(lambda d: 'loaded' in d.find_element(By.TAG_NAME, 'body').get_attribute('class'))
        root = self.program.path
        self.fill('#torrentDir', root('torrents'))
        self.fill('#copyToDir', root('bt'))
        self.fill('#promoDir', root('promo'))
        self.fill('#trackers', 'http://127.0.0.1:6969/announce\nudp://127.0.0.1:6970/announce')
        self.fill('#nodes', '127.0.0.1:6881')
        self.fill('#triggerTypes', 'mkv|avi')
        self.css('#global-form button[type=submit]').click()
        self.wait(lambda d: self.css('#global-form .saved').text == '提交成功！')

        self.fill('#site-domain', SITE_DOMAIN)
        self.fill('#site-account', 'tester')
        self.fill('#site-password', SITE_PASSWORD)
        self.fill('#site-type', '1')
        self.fill('#site-board', '5')
        self.css('#site-submit').click()
        self.wait(lambda d: self.all(f'#sites-table tr[data-domain="{SITE_DOMAIN}"]'))
        row = self.css(f'#sites-table tr[data-domain="{SITE_DOMAIN}"]')
        self.assertIn('已设置', row.find_element(By.CSS_SELECTOR, '.password-state').text)
        self.assertEqual(self.css('#site-password').get_attribute('value'), '')
        # A change that leaves the password field empty keeps the password.
        row.find_element(By.CSS_SELECTOR, 'button.edit').click()
        self.assertEqual(self.css('#site-domain').get_attribute('value'), SITE_DOMAIN)
        self.assertEqual(self.css('#site-password').get_attribute('value'), '')
        self.fill('#site-board', '7')
        self.css('#site-submit').click()
        self.wait(lambda d: self.css(f'#sites-table tr[data-domain="{SITE_DOMAIN}"] td.number:nth-of-type(5)').text == '7')
        self.assertEqual(self.text('#site-submit'), '新增一条')

        self.fill('#folder-path', root('watch'))
        self.css('#folder-form button[type=submit]').click()
        self.wait(lambda d: self.all(f'#folders-table tr[data-folder="{root("watch")}"]'))

        state = self.settings_state()
        self.assertEqual(state['global']['trackers'],
                         ['http://127.0.0.1:6969/announce', 'udp://127.0.0.1:6970/announce'])
        self.assertEqual(state['global']['triggerTypes'], ['mkv', 'avi'])
        self.assertEqual(state['sites']['sites'], [{
            'domain': SITE_DOMAIN, 'account': 'tester', 'hasPassword': True, 'siteType': 1,
            'boardId': 7, 'usable': True}])
        self.assertEqual(state['folders']['folders'], [{
            'folder': root('watch'), 'copyToPath': root('bt'), 'filter': '无', 'boardId': 123,
            'copyMode': 0}])
        # The password is written only: no page, no answer and no log line holds it.
        self.assertNotIn(SITE_PASSWORD, self.d.page_source)
        self.assertNotIn(SITE_PASSWORD, json.dumps(state, ensure_ascii=False))
        self.assertNotIn(SITE_PASSWORD, self.program.magnet_log())

        # The options: publish automatically (a new program does not), no wait between two sites.
        auto = self.css('#options-form [name=autoPublish]')
        self.assertFalse(auto.is_selected())
        auto.click()
        self.fill('#publish-interval', '0')
        self.css('#options-form button[type=submit]').click()
        self.wait(lambda d: self.css('#options-form .saved').text == '提交成功！')
        options = self.api_get('/settings/options')['body']
        self.assertEqual((options['autoPublish'], options['publishInterval']), (True, 0))
        self.d.execute_script('window.scrollTo(0, 0)')
        self.shoot('settings')

    def test_03_a_wrong_value_shows_the_dialogs_message_beside_its_field_and_changes_nothing(self):
        self.open('/settings.html')
        self.wait(lambda d: 'loaded' in d.find_element(By.TAG_NAME, 'body').get_attribute('class'))
        before = self.settings_state()
        # form, the fields typed in, the submit button, the field the message belongs to, message
        cases = [
            ('global-form', {'#trackers': 'http://a.example/announce|http://b.example/announce'},
             '#global-form button[type=submit]', 'trackers', '每一项中不能包含“|”或换行符！'),
            ('site-form', {'#site-domain': '', '#site-account': 'x', '#site-type': '1'},
             '#site-submit', 'domain', '网址不能为空'),
            ('site-form', {'#site-domain': '127.0.0.1/ALPHA', '#site-account': 'x', '#site-type': '1'},
             '#site-submit', 'domain', '该网址已经存在，禁止重复添加！'),
            ('site-form', {'#site-domain': 'beta.example', '#site-account': 'a:b', '#site-type': '1'},
             '#site-submit', 'account', '网站信息中不能包含“:”或“|”字符！'),
            ('folder-form', {'#folder-path': self.program.path('watch'), '#folder-filter': '   '},
             '#folder-form button[type=submit]', 'filter', '输入信息不能为空，请重新填写！'),
            ('feature-form', {'#feature-text': '  ', '#feature-ini': '/etc/hostname'},
             '#feature-form button[type=submit]', 'feature', '特征字符串不能为空！'),
            ('feature-form', {'#feature-text': '720p', '#feature-ini': self.program.path('no-such.ini')},
             '#feature-form button[type=submit]', 'iniPath', '此配置文件路径不存在！'),
            ('options-form', {'#publish-interval': '90000'},
             '#options-form button[type=submit]', 'publishInterval', '发布间隔必须是0到86400秒之间的整数！'),
        ]
        for form, typed, submit, field, message in cases:
            with self.subTest(form=form, field=field, message=message):
                for selector, value in typed.items():
                    self.fill(selector, value)
                self.css(submit).click()
                error = self.field_error(form, field)
                self.wait(lambda d: error.is_displayed(), message=f'no message beside {field}')
                self.assertEqual(error.text, message)
                self.assertEqual(self.css(f'#{form} [name="{field}"]').get_attribute('aria-invalid'), 'true')
                others = [e.get_attribute('data-for') for e in self.all(f'#{form} .field-error') if e.is_displayed()]
                self.assertEqual(others, [field], 'the message is not beside its field alone')
                if field == 'trackers':
                    self.shoot('settings-refused', full=False)
        self.assertEqual(self.settings_state(), before, 'a refused change changed the settings')
        self.open('/settings.html')  # nothing typed stays

    def test_04_a_release_dropped_into_the_watched_folder_is_queued_then_published(self):
        # Watchers take a changed list of folders when monitoring starts again.
        self.open('/')
        self.wait(lambda d: self.css('#monitoring-switch').is_enabled())
        if self.css('#monitoring-switch').is_selected():
            self.click_switch()
        self.assertEqual(self.text('#folders'), '未在监控。')
        self.click_switch()
        self.wait(lambda d: self.all('#folders li[data-health=watched]'), message='the folder is not watched')
        self.assertIn(self.program.path('watch'), self.text('#folders'))

        self.site.post_delay = 6.0  # the release stays in the queue while the post waits
        since = time.monotonic()
        content = self.drop_release('Alpha.Release')
        stages, bars, shot = set(), 0, False
        deadline = time.monotonic() + 90
        while time.monotonic() < deadline:
            items = self.all('#queue li.queue-item')
            for item in items:
                try:
                    stages.add(item.get_attribute('data-stage'))
                    bars += len(item.find_elements(By.TAG_NAME, 'progress'))
                except StaleElementReferenceException:
                    pass
            # Shot at the first sight of the item at work: hashing when a read fell into it.
            if not shot and stages & {'hashing', 'publishing'}:
                self.shoot('status-queue')
                shot = True
            if shot and not items:
                break
            time.sleep(0.1)
        self.site.post_delay = 0.0
        self.assertIn('publishing', stages, 'the release was never seen in the queue')
        if 'hashing' in stages:
            self.assertGreater(bars, 0, 'a hashing item had no progress bar')
        else:
            print('note: hashing ended between two reads of the status page', file=sys.stderr)

        chip = f'#releases tr[data-content="{content}"] .chip'
        self.wait(lambda d: self.all(chip) and self.css(chip).get_attribute('data-published') == '1',
                  timeout=60, message='the release was not shown published')
        self.assertIn('ok', self.css(chip).get_attribute('class'))
        self.assertTrue(self.site.posts('Alpha.Release', since))

        self.open(f'/log.html?text=Alpha.Release')
        self.wait_log_loaded('共 1 条')
        self.assertEqual(self.log_rows(), [{'content': content, 'site': SITE_DOMAIN, 'published': '1',
                                            'board': '7'}])

    def test_05_a_failing_site_leaves_the_row_at_0_and_publishing_by_hand_after_it_recovers(self):
        self.site.mode = 'fail'
        content = self.drop_release('Beta.Release')
        self.open('/')
        chip = f'#releases tr[data-content="{content}"] .chip'
        self.wait(lambda d: self.all(chip) and not self.all('#queue li.queue-item'), timeout=90,
                  message='the release did not come through')
        self.assertEqual(self.css(chip).get_attribute('data-published'), '0')
        self.assertIn('fail', self.css(chip).get_attribute('class'))
        self.shoot('status')

        # No automatic retry pass from now on: only the hand can publish it.
        self.open('/settings.html')
        self.wait(lambda d: 'loaded' in d.find_element(By.TAG_NAME, 'body').get_attribute('class'))
        auto = self.css('#options-form [name=autoPublish]')
        self.assertTrue(auto.is_selected())
        auto.click()
        self.css('#options-form button[type=submit]').click()
        self.wait(lambda d: self.css('#options-form .saved').text == '提交成功！')
        self.assertFalse(self.api_get('/settings/options')['body']['autoPublish'])
        time.sleep(2.5)  # a retry pass already under way has ended
        self.site.mode = 'ok'
        recovered = time.monotonic()

        self.open('/log.html')
        self.css('#filters input[value=unpublished]').click()
        self.fill('#filters [name=site]', SITE_DOMAIN)
        self.css('#filters [name=site]').send_keys('\n')
        self.wait_log_loaded('共 1 条')
        self.assertEqual(self.log_rows(), [{'content': content, 'site': SITE_DOMAIN, 'published': '0',
                                            'board': '7'}])
        self.assertEqual(self.css('#log-table tbody .chip').get_attribute('data-published'), '0')
        time.sleep(3)  # longer than a retry pass would wait: nothing publishes it by itself
        self.assertFalse(self.site.posts('Beta.Release', recovered))
        self.css('#log-table tbody .row-tick').click()
        self.assertEqual(self.text('#ticked'), '已选中 1 条')
        self.shoot('log-ticked')
        self.css('#publish').click()
        self.wait(lambda d: self.css('#notice').is_displayed())
        self.assertEqual(self.text('#notice'), '已交给发布：1 条。')
        # The page reads the rows again by itself; published, the row leaves this filter.
        self.wait_log_loaded('共 0 条')
        self.assertTrue(self.site.posts('Beta.Release', recovered))
        self.assertEqual(self.api_get('/log?text=Beta.Release')['body']['rows'][0]['published'], '1')

    def test_06_the_log_pages_sorts_and_filters_100000_rows(self):
        self.open('/log.html?text=bulk-')
        self.wait_log_loaded(f'共 {BULK_ROWS} 条')
        self.assertEqual(self.text('#page-of'), '第 1 / 1000 页')
        self.assertEqual(self.log_rows()[0]['content'], f'/srv/bt/bulk-{BULK_ROWS - 1:06d}')
        self.css('#last-page').click()
        self.wait(lambda d: self.text('#page-of') == '第 1000 / 1000 页')
        rows = self.log_rows()
        self.assertEqual(len(rows), 100)
        self.assertEqual(rows[-1]['content'], '/srv/bt/bulk-000000')
        self.assertTrue(self.css('#next-page').get_attribute('disabled'))

        self.fill('#go-to [name=page]', '500')
        self.css('#go-to button').click()
        self.wait(lambda d: self.text('#page-of') == '第 500 / 1000 页')
        self.assertEqual(self.log_rows()[0]['content'], f'/srv/bt/bulk-{BULK_ROWS - 1 - 499 * 100:06d}')

        # Sorting by a column starts again at the first page, ascending; a second click turns it.
        self.css('th[data-sort=boardId] button').click()
        self.wait(lambda d: self.css('th[data-sort=boardId]').get_attribute('aria-sort') == 'ascending'
                  and self.text('#page-of') == '第 1 / 1000 页')
        self.assertEqual([r['board'] for r in self.log_rows()], ['0'] * 100)
        self.css('th[data-sort=boardId] button').click()
        self.wait(lambda d: self.css('th[data-sort=boardId]').get_attribute('aria-sort') == 'descending')
        self.wait(lambda d: [r['board'] for r in self.log_rows()][:1] == ['499'])

        # Filters, alone and together; a page of 1000 rows.
        self.css('#filters input[value=published]').click()
        self.wait_log_loaded('共 33334 条')
        self.assertEqual({r['published'] for r in self.log_rows()}, {'1'})
        self.fill('#filters [name=site]', 'bulk1.example')
        self.css('#filters [name=site]').send_keys('\n')
        self.wait_log_loaded('共 8333 条')
        self.assertEqual({r['site'] for r in self.log_rows()}, {'bulk1.example'})
        self.css('#filters input[value=unpublished]').click()
        self.wait_log_loaded('共 16667 条')
        self.assertEqual({r['published'] for r in self.log_rows()}, {'-1'})
        self.d.find_element(By.CSS_SELECTOR, '#page-size option[value="1000"]').click()
        self.wait(lambda d: self.text('#page-of') == '第 1 / 17 页' and len(self.log_rows()) == 1000)
        self.open('/log.html?text=bulk-')  # the filters in the address are read again
        self.wait_log_loaded(f'共 {BULK_ROWS} 条')
        self.shoot('log')

    def test_07_deleting_rows_asks_first(self):
        self.open('/log.html?text=bulk-')
        self.wait_log_loaded(f'共 {BULK_ROWS} 条')
        ticked = [r['content'] for r in self.log_rows()[:2]]
        for tick in self.all('#log-table tbody .row-tick')[:2]:
            tick.click()
        self.css('#delete').click()
        dialog = self.css('#confirm-dialog')
        self.wait(lambda d: dialog.is_displayed())
        self.assertIn('2', dialog.find_element(By.CSS_SELECTOR, '.confirm-message').text)
        self.shoot('log-delete-confirm', full=False)
        dialog.find_element(By.CSS_SELECTOR, '.confirm-cancel').click()
        self.wait(lambda d: not dialog.is_displayed())
        self.assertEqual(self.api_get('/log?text=bulk-&limit=1')['body']['total'], BULK_ROWS)

        self.css('#delete').click()
        self.wait(lambda d: dialog.is_displayed())
        dialog.find_element(By.CSS_SELECTOR, '.confirm-ok').click()
        self.wait_log_loaded(f'共 {BULK_ROWS - 2} 条')
        self.assertEqual(self.text('#notice'), '已删除 2 条记录。')
        self.assertNotIn(ticked[0], [r['content'] for r in self.log_rows()])
        for content in ticked:
            name = content.rsplit('/', 1)[1]
            self.assertEqual(self.api_get(f'/log?text={name}')['body']['total'], 0)

    def test_08_the_magnet_log_tail_follows_new_lines(self):
        self.open('/magnet-log.html')
        self.wait(lambda d: len(self.all('#tail .line')) > 5, message='no lines of magnet.log')
        shown = len(self.all('#tail .line'))
        # A failed login is logged; the page shows it without being reloaded.
        request = urllib.request.Request(self.program.url('/api/v1/login'), method='POST',
                                         data=json.dumps({'password': 'wrong'}).encode(),
                                         headers={'Content-Type': 'application/json'})
        with self.assertRaises(urllib.error.HTTPError):
            urllib.request.urlopen(request, timeout=10)
        self.wait(lambda d: any('web console: failed login from 127.0.0.1' in line.text
                                for line in self.all('#tail .line')[-20:]), timeout=10,
                  message='the new line did not appear')
        self.assertGreater(len(self.all('#tail .line')), shown)
        polled = self.d.execute_script(
            'return performance.getEntriesByType("resource").map(e => e.name)'
            '.filter(n => n.includes("/api/v1/magnet-log"));')
        self.assertTrue(any('lines=' in url for url in polled[:1]), polled[:3])
        self.assertTrue(any('since=' in url for url in polled[1:]), polled[:3])
        self.shoot('magnet-log', full=False)

    def test_09_the_english_texts_are_chosen_on_the_page_and_kept(self):
        self.open('/')
        self.css('#language-switch').click()
        self.wait(lambda d: self.css('nav a[aria-current=page]').text == 'Status')
        self.assertEqual(self.d.execute_script('return document.documentElement.lang'), 'en')
        self.open('/log.html')
        self.wait(lambda d: self.text('#total').endswith('rows'))
        self.assertEqual(self.css('#publish').text, 'Publish ticked now')
        self.shoot('log-english')
        self.open('/settings.html')
        self.wait(lambda d: 'loaded' in d.find_element(By.TAG_NAME, 'body').get_attribute('class'))
        self.fill('#publish-interval', '-1')
        self.css('#options-form button[type=submit]').click()
        error = self.field_error('options-form', 'publishInterval')
        self.wait(lambda d: error.is_displayed())
        self.assertIn('whole number of seconds from 0 to 86400', error.text)
        self.css('#language-switch').click()
        self.wait(lambda d: self.css('nav a[aria-current=page]').text == '设置')

    def test_10_every_page_keeps_to_its_policy_and_fits_a_phone(self):
        self.take_browser_log()
        for path in ('/', '/log.html', '/settings.html', '/magnet-log.html'):
            with self.subTest(path=path):
                self.open(path)
                time.sleep(0.5)
                self.d.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                    'width': PHONE[0], 'height': PHONE[1], 'deviceScaleFactor': 1, 'mobile': True})
                time.sleep(0.3)
                wide = self.d.execute_script(
                    'return [document.documentElement.scrollWidth, window.innerWidth]')
                self.d.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})
                self.assertLessEqual(wide[0], wide[1], f'{path} is wider than a phone')
        problems = [e['message'] for e in self.take_browser_log() + self.browser_log
                    if e['level'] == 'SEVERE' or 'Content Security Policy' in e['message']]
        # A 401 of the login page's session probe is expected; nothing else may appear.
        # The API's refusals (a wrong password, a wrong value, no session yet) are answers the
        # pages expect; a script error or a blocked script, style or image is not.
        problems = [m for m in problems if not ('/api/v1/' in m and 'Failed to load resource' in m)]
        self.assertEqual(problems, [])
        headers = urllib.request.urlopen(self.program.url('/assets/status.js'), timeout=10).headers
        self.assertEqual(headers['Content-Type'], 'text/javascript; charset=utf-8')
        self.assertEqual(headers['Content-Security-Policy'], "default-src 'self'")

    def test_11_logout_ends_the_session(self):
        self.open('/settings.html')
        self.css('#logout').click()
        self.wait(lambda d: '/login.html' in d.current_url)
        self.assertEqual(self.api_get('/session')['status'], 401)
        self.d.get(self.program.url('/'))
        self.wait(lambda d: '/login.html?next=%2F' in d.current_url)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--tesspar', required=True, help='the tesspar executable')
    parser.add_argument('--screenshots', default='browser-screenshots')
    parser.add_argument('--keep', action='store_true', help='keep the program folder')
    ARGS, rest = parser.parse_known_args()
    for tool in ('/usr/bin/chromium', '/usr/bin/chromedriver'):
        if not os.path.exists(tool):
            sys.exit(f'{tool} is missing: run scripts/install-deps.sh as root')
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
