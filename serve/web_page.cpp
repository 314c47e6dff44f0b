/*
 * Holds the web page as one string and hands out a reference to it. In the browser its script
 * builds the terminal first, then opens the WebSocket, with wss when the page itself came over
 * https. Server bytes are written to the terminal as they arrive. Keystrokes are encoded as UTF-8
 * and sent only while the socket is open, so typing before or after that is dropped.
 */
#include "serve/web_page.h"

namespace serve {

const std::string& web_page() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The raw literal stops at the first closing parenthesis followed by a double quote, so
  // the page text must not contain that pair.
  static const std::string page = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Xybor</title>
<link rel="stylesheet" href="/xterm.css">
<script src="/xterm.js"></script>
<style>
  html, body { margin: 0; height: 100%; background: #000; }
  body { display: flex; align-items: center; justify-content: center; }
  #terminal { padding: 8px; background: #000; }
  .xterm .xterm-viewport { overflow-y: hidden; }  /* 25 rows and no scrollback: no scroll bar */
</style>
</head>
<body>
<div id="terminal"></div>
<script>
  // The PC's text colours (CGA): ANSI's eight, then the bright eight;
  // ANSI "yellow" is the PC's brown.
  const term = new Terminal({
    cols: 80, rows: 25,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", "Courier New", monospace',
    fontSize: 16, lineHeight: 1, letterSpacing: 0,
    cursorBlink: true, scrollback: 0,
    drawBoldTextInBrightColors: true, minimumContrastRatio: 1,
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
  term.open(document.getElementById('terminal'));
  const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
  const ws = new WebSocket(scheme + location.host + '/ws');
  ws.binaryType = 'arraybuffer';
  const encoder = new TextEncoder();
  ws.onmessage = (event) => term.write(new Uint8Array(event.data));
  ws.onclose = () => term.write('\r\n\x1b[0m\x1b[36m[The line is closed. Reload the page to call again.]\x1b[0m');
  term.onData((data) => { if (ws.readyState === WebSocket.OPEN) ws.send(encoder.encode(data)); });
  term.focus();
</script>
</body>
</html>
)";
  return page;
}

}  // namespace serve
