// A fake chat-completions server on 127.0.0.1: it answers scripted replies in turn and keeps
// every request it was sent. Never a real model.
import http from 'node:http';

export async function startChatServer(replies) {
  const requests = [];
  let next = 0;
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => { body += chunk; });
    req.on('end', () => {
      requests.push({ method: req.method, url: req.url, body: body ? JSON.parse(body) : null });
      const reply = replies[Math.min(next, replies.length - 1)];
      next += 1;
      const answer = typeof reply === 'function' ? reply(requests[requests.length - 1]) : reply;
      res.writeHead(answer.status ?? 200, { 'content-type': answer.type ?? 'application/json' });
      if (answer.chunks) {
        const send = (i) => {
          if (i >= answer.chunks.length) return res.end();
          res.write(answer.chunks[i]);
          setTimeout(() => send(i + 1), 5);
        };
        send(0);
      } else {
        res.end(typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body));
      }
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    requests,
    endpoint: `http://127.0.0.1:${port}/v1`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// A chat answer that says `content`, or asks for `calls` ([name, arguments] pairs).
export function reply(content, calls = null, usage = undefined) {
  const message = { role: 'assistant', content };
  if (calls) {
    message.tool_calls = calls.map(([name, args], i) => ({
      id: `call_${i}`, type: 'function', function: { name, arguments: JSON.stringify(args) },
    }));
  }
  return { body: { choices: [{ message }], usage } };
}
