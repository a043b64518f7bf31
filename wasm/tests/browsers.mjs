// How the tests and the benchmark start Debian's browsers, headless, in one
// place. Chromium runs as root without its sandbox, and makes no traffic of
// its own (updates, sync, QUIC), which this machine's closed network would
// refuse; Firefox ESR likewise asks nothing of the network.
export const chromiumArgs = ["--no-sandbox", "--disable-gpu", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--disable-quic", "--no-first-run"];

export const browsers = {
  chromium: {
    browser: "chrome",
    executablePath: "/usr/bin/chromium",
    args: chromiumArgs,
  },
  firefox: {
    browser: "firefox",
    executablePath: "/usr/bin/firefox-esr",
    extraPrefsFirefox: {
      "app.update.enabled": false,
      "browser.safebrowsing.downloads.remote.enabled": false,
      "network.captive-portal-service.enabled": false,
      "network.connectivity-service.enabled": false,
    },
  },
};
