/*
 * Builds the terminal page as one string and holds the SVG icon. The page is joined from three
 * pieces: kHead, which ends inside an open script element, one line that defines the constant
 * FONT, and kScript, which uses FONT and closes the document. In the browser the script sets up
 * the terminal, fits it to the window and only then opens the WebSocket. From there received bytes
 * go to the terminal, while typed keys and keypad taps go back through one send(). On a touch
 * screen the text shown also decides the extra menu buttons.
 */
#include "serve/web_page.h"

#include "serve/front_page.h"

namespace serve {

namespace {

// The markup up to the opening script tag, with two markers that web_page() fills in. In this raw
// string a backslash stays a backslash, so the Esc button's data-key \x1b reaches the browser as
// four characters, and the click handler in kScript turns it into the one Esc character; \r for
// Enter goes the same way. xterm.js loads in the head without async or defer, so Terminal exists
// when the later script runs. The min-height of 0 lets #screen shrink below its content, so fit()
// measures the room there really is.
const char* const kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1, maximum-scale=1, user-scalable=no, viewport-fit=cover">
<title>@TITLE@</title>
<link rel="icon" href="/icon.svg" type="image/svg+xml">
<link rel="stylesheet" href="/xterm.css">
<script src="/xterm.js"></script>
<style>
  @FONTFACE@
  html, body { margin: 0; height: 100%; background: #101018; color: #aaaaaa; overflow: hidden;
               font-family: "DejaVu Sans", sans-serif; -webkit-user-select: none; user-select: none; }
  #app { display: flex; flex-direction: column; height: 100%; }
  #screen { flex: 1 1 auto; min-height: 0; position: relative; display: flex; align-items: center;
            justify-content: center; overflow: hidden; }
  #terminal { background: #000; }
  .xterm .xterm-viewport { overflow-y: hidden; }  /* 25 rows and no scrollback: no scroll bar */
  #state { position: absolute; left: 50%; top: 50%; transform: translate(-50%, -50%); padding: 0.8em 1.4em;
           background: #0000aa; color: #ffffff; border: 2px solid #5555ff; font-size: 18px; text-align: center;
           display: none; }
  #state button { display: block; margin: 0.6em auto 0; font-size: 18px; padding: 0.3em 1.2em; }
  #keypad { display: none; flex: 0 0 auto; padding: 6px; gap: 6px; grid-template-columns: repeat(6, 1fr); }
  body.touch #keypad { display: grid; }
  #keypad button { font-size: 20px; min-height: 48px; background: #202040; color: #ffffff;
                   border: 1px solid #5555ff; border-radius: 6px; touch-action: manipulation; }
  #keypad button.dir { background: #003030; }
  #menu { grid-column: 1 / -1; display: flex; flex-wrap: wrap; gap: 6px; min-height: 48px; }
  #menu button { flex: 1 0 3em; }
</style>
</head>
<body>
<div id="app">
<div id="screen"><div id="terminal"></div><div id="state"><span id="state-text"></span><button id="again">Call again</button></div></div>
<div id="keypad">
  <button class="dir" data-key="7">&#8598;</button><button class="dir" data-key="8">&#8593;</button>
  <button class="dir" data-key="9">&#8599;</button>
  <button data-key="Y">Y</button><button data-key="N">N</button><button data-key="\x1b">Esc</button>
  <button class="dir" data-key="4">&#8592;</button><button data-key="\r">Enter</button>
  <button class="dir" data-key="6">&#8594;</button>
  <button data-key=" " style="grid-column: span 2">Space</button><button id="typing">&#9000;</button>
  <button class="dir" data-key="1">&#8601;</button><button class="dir" data-key="2">&#8595;</button>
  <button class="dir" data-key="3">&#8600;</button>
  <div id="menu" style="grid-column: 4 / -1"></div>
</div>
</div>
<script>
)";

// fit() measures at 16 px, scales, adds one and steps down until fits() agrees, since cells need
// not grow evenly with the font. If 80 x 25 takes 720 x 400 at 16 and the room is 1000 x 600, the
// estimate is 22, so it tries 23 (1035 wide, too much) and keeps 22 (990). menuKeys() can reuse
// one global pattern because an exec() without a match resets its position; "(B) Bank [Y] Yes"
// adds only B, as Y has a fixed button. drawMenu() leaves the buttons alone while the keys are
// unchanged.
const char* const kScript = R"(
  const touch = window.matchMedia('(pointer: coarse)').matches || 'ontouchstart' in window;
  if (touch) document.body.classList.add('touch');
  // The PC's text colours (CGA): ANSI's eight, then the bright eight;
  // ANSI "yellow" is the PC's brown.
  const term = new Terminal({
    cols: 80, rows: 25, fontFamily: FONT, fontSize: 16, lineHeight: 1, letterSpacing: 0,
    cursorBlink: true, scrollback: 0, drawBoldTextInBrightColors: true, minimumContrastRatio: 1,
    customGlyphs: true,
    theme: {
      background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa',
      black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
      blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
      brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
      brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff'
    }
  });
  window.term = term;
  const screen = document.getElementById('screen');
  const box = document.getElementById('terminal');
  term.open(box);

  // The largest whole font size whose 80 x 25 cells fit the room there is.
  function termSize() {
    const r = box.querySelector('.xterm-screen').getBoundingClientRect();
    return { w: r.width, h: r.height };
  }
  function fits(size, room) {
    term.options.fontSize = size;
    const t = termSize();
    return t.w <= room.w && t.h <= room.h;
  }
  function fit() {
    const room = { w: screen.clientWidth, h: screen.clientHeight };
    if (room.w <= 0 || room.h <= 0) return;
    term.options.fontSize = 16;
    const t = termSize();
    let size = Math.max(4, Math.floor(16 * Math.min(room.w / t.w, room.h / t.h)) + 1);
    while (size > 4 && !fits(size, room)) size--;
    window.fontSize = size;
  }
  let fitTimer = 0;
  function fitSoon() { clearTimeout(fitTimer); fitTimer = setTimeout(fit, 50); }
  window.addEventListener('resize', fitSoon);
  window.addEventListener('orientationchange', fitSoon);
  if (document.fonts) document.fonts.ready.then(fit);
  fit();

  // The line.
  const state = document.getElementById('state');
  const stateText = document.getElementById('state-text');
  const again = document.getElementById('again');
  const encoder = new TextEncoder();
  let ws = null;
  function show(text, button) {
    stateText.textContent = text;
    again.style.display = button ? 'block' : 'none';
    state.style.display = text ? 'block' : 'none';
    window.callState = text;
  }
  function send(data) { if (ws && ws.readyState === WebSocket.OPEN) ws.send(encoder.encode(data)); }
  function connect() {
    term.reset();
    show('Connecting\u2026', false);
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    ws = new WebSocket(scheme + location.host + '/ws');
    ws.binaryType = 'arraybuffer';
    ws.onopen = () => { show('', false); window.callState = 'connected'; term.focus(); };
    ws.onmessage = (event) => term.write(new Uint8Array(event.data));
    ws.onclose = () => show('Call ended', true);
  }
  again.addEventListener('click', connect);
  term.onData(send);

  // The keypad: the same keys a keyboard sends.
  const menu = document.getElementById('menu');
  const fixed = new Set(['Y', 'N']);
  document.querySelectorAll('#keypad button[data-key]').forEach((b) => {
    b.addEventListener('click', (e) => { e.preventDefault(); send(b.dataset.key.replace('\\x1b', '\x1b').replace('\\r', '\r')); });
  });
  document.getElementById('typing').addEventListener('click', () => term.focus());
  // The menu keys of the screen shown: a letter or digit in brackets,
  // (B) [B] <B>, or one that opens an item, "B) " or "B] ".
  function menuKeys() {
    const b = term.buffer.active, keys = [];
    const pattern = /[\[(<]([A-Z0-9])[\])>]|(?:^|\s)([A-Z0-9])[)\]]\s/gi;
    for (let i = 0; i < term.rows; i++) {
      const line = b.getLine(b.viewportY + i);
      if (!line) continue;
      const text = line.translateToString(true);
      let m;
      while ((m = pattern.exec(text)) !== null) {
        const k = (m[1] || m[2]).toUpperCase();
        if (!fixed.has(k) && !keys.includes(k)) keys.push(k);
      }
    }
    return keys.slice(0, 18);
  }
  let menuTimer = 0, shown = '';
  function menuSoon() { if (touch) { clearTimeout(menuTimer); menuTimer = setTimeout(drawMenu, 150); } }
  function drawMenu() {
    const keys = menuKeys(), now = keys.join('');
    if (now === shown) return;
    shown = now;
    menu.textContent = '';
    for (const k of keys) {
      const b = document.createElement('button');
      b.textContent = k;
      b.addEventListener('click', (e) => { e.preventDefault(); send(k); });
      menu.appendChild(b);
    }
  }
  term.onWriteParsed(menuSoon);
  connect();
</script>
</body>
</html>
)";

// Fills the first occurrence only and does not scan the inserted text again, so a marker used
// twice in kHead would need a second call. A marker that is absent leaves s as it was.
void replace(std::string& s, const std::string& what, const std::string& with) {
  size_t at = s.find(what);
  if (at != std::string::npos) s.replace(at, what.size(), with);
}

}  // namespace

std::string web_page(const std::string& system_name, bool pc_font) {
  std::string page = kHead;
  // The name is free text going into markup, so it is escaped first.
  replace(page, "@TITLE@", html_escape(system_name));
  // Without the PC font the marker must still be replaced, by nothing, or it would stay in the
  // style sheet as stray text. The family name here has to match the one in FONT below.
  replace(page, "@FONTFACE@",
          pc_font ? "@font-face { font-family: \"PC VGA\"; src: url(\"/font.ttf\") format(\"truetype\"); }" : "");
  // This line lands first in the script that kHead opened, because kScript reads FONT while it
  // creates the terminal. The value is a single-quoted JavaScript string so that the family names
  // inside can keep their double quotes. The families after the first are fallbacks, ending in the
  // browser's own monospace.
  page += std::string("  const FONT = ") +
          (pc_font ? "'\"PC VGA\", \"DejaVu Sans Mono\", monospace';" :
                     "'\"DejaVu Sans Mono\", \"Liberation Mono\", \"Courier New\", monospace';");
  // Must come last: it closes the script, the body and the document.
  page += kScript;
  return page;
}

// The string is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::string& web_icon() {
  // The agent's smiley of the map, yellow on the PC's blue.
  static const std::string icon =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\">"
      "<rect width=\"64\" height=\"64\" rx=\"10\" fill=\"#0000aa\"/>"
      "<circle cx=\"32\" cy=\"32\" r=\"22\" fill=\"#ffff55\"/>"
      "<circle cx=\"24\" cy=\"26\" r=\"4\" fill=\"#0000aa\"/><circle cx=\"40\" cy=\"26\" r=\"4\" fill=\"#0000aa\"/>"
      "<path d=\"M20 38 Q32 50 44 38\" stroke=\"#0000aa\" stroke-width=\"4\" fill=\"none\"/></svg>\n";
  return icon;
}

}  // namespace serve
