// Raw HTTP/1.1 over TLS to the gateway, for what a well-behaved client never
// sends: several requests in one write, over-long or malformed heads, bodies
// that are themselves requests, clients that trickle their bytes.
import tls from 'node:tls';
import fs from 'node:fs';

const target = new URL(process.env.BACKEND_URL);
const ca = fs.readFileSync(process.env.BACKEND_CA);

export function connect(port = Number(target.port), timeoutMs = 10000) {
  return new Promise((resolve, reject) => {
    const socket = tls.connect({ host: '127.0.0.1', port, servername: 'localhost', ca }, () => {
      clearTimeout(timer);
      resolve(socket);
    });
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`no TLS handshake within ${timeoutMs} ms`));
    }, timeoutMs);
    socket.once('error', (e) => {
      clearTimeout(timer);
      reject(e);
    });
  });
}

// Status lines of every answer in `text` (an answer body never starts a line with HTTP/1.1 here).
export function statusLines(text) {
  return text.split('\r\n').filter((line) => /^HTTP\/1\.1 \d{3}/.test(line));
}

// Sends `bytes` in one write and collects what comes back until the gateway
// closes the connection or `waitMs` passes: the answers' status lines, the
// whole text, and whether the connection was closed.
export async function exchange(bytes, { waitMs = 3000, port } = {}) {
  const socket = await connect(port);
  let text = '';
  socket.setEncoding('latin1');
  socket.on('data', (chunk) => { text += chunk; });
  const closed = new Promise((resolve) => {
    socket.once('close', () => resolve(true));
    socket.once('error', () => resolve(true));
  });
  socket.write(bytes);
  const timer = new Promise((resolve) => setTimeout(() => resolve(false), waitMs));
  const wasClosed = await Promise.race([closed, timer]);
  socket.destroy();
  return { statuses: statusLines(text), text, closed: wasClosed };
}

// One request on an open connection: resolves with the text received once an
// answer with a complete body (Content-Length) has arrived.
export function request(socket, bytes, timeoutMs = 5000) {
  return new Promise((resolve, reject) => {
    let text = '';
    const onData = (chunk) => {
      text += chunk.toString('latin1');
      const end = text.indexOf('\r\n\r\n');
      if (end < 0) return;
      const length = Number(/\r\ncontent-length: *(\d+)/i.exec(text.slice(0, end))?.[1] ?? 0);
      if (text.length >= end + 4 + length) finish(null);
    };
    const timer = setTimeout(() => finish(new Error(`no complete answer within ${timeoutMs} ms: ${text.slice(0, 200)}`)), timeoutMs);
    const finish = (error) => {
      clearTimeout(timer);
      socket.off('data', onData);
      if (error) reject(error); else resolve(text);
    };
    socket.on('data', onData);
    socket.write(bytes);
  });
}

export function httpRequest(method, path, headers = {}, body = '') {
  const lines = [`${method} ${path} HTTP/1.1`, 'Host: localhost'];
  for (const [name, value] of Object.entries(headers)) lines.push(`${name}: ${value}`);
  if (body.length && !Object.keys(headers).some((h) => /^(content-length|transfer-encoding)$/i.test(h)))
    lines.push(`Content-Length: ${Buffer.byteLength(body)}`);
  return `${lines.join('\r\n')}\r\n\r\n${body}`;
}
