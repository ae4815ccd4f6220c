// kivara-sim's web view: draws the state that the server streams, and sends
// the page's controls as console commands. Every text from the server goes
// into the page as text, never as markup.
'use strict';

const SVG = 'http://www.w3.org/2000/svg';
const MOST_LOG_ROWS = 500;

function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs)) {
    if (key === 'class') node.className = value;
    else if (key === 'text') node.textContent = value;
    else node.setAttribute(key, value);
  }
  for (const child of children) node.append(child);
  return node;
}

function svg(tag, attrs = {}) {
  const node = document.createElementNS(SVG, tag);
  for (const [key, value] of Object.entries(attrs)) node.setAttribute(key, value);
  return node;
}

async function runCommand(command) {
  const reply = document.getElementById('reply');
  try {
    const answer = await fetch('/api/command', {
      method: 'POST',
      headers: {'Content-Type': 'application/json'},
      body: JSON.stringify({command}),
    });
    const result = answer.ok ? await answer.json() : {ok: false, reply: await answer.text()};
    reply.textContent = '> ' + command + '\n' + result.reply;
    reply.classList.toggle('refused', !result.ok);
  } catch (error) {
    reply.textContent = '> ' + command + '\n' + error;
    reply.classList.add('refused');
  }
}

function button(label, command, title) {
  const b = el('button', {type: 'button', text: label, title: title || command});
  b.dataset.command = command;
  b.addEventListener('click', () => runCommand(b.dataset.command));
  return b;
}

// Pan and tilt come in tenths of a degree; zoom 10 is the widest view.
function pointing(ch) {
  const pan = ((ch.pan / 10) % 360 + 360) % 360;
  const tilt = Math.max(-30, Math.min(90, ch.tilt / 10));
  const factor = Math.max(1, ch.zoom / 10);
  return {pan, tilt, factor, fov: 60 / factor};
}

// A dial: the view's wedge turns with pan, a gauge beside shows tilt, a bar
// below zoom.
class CameraDial {
  constructor(deviceNumber, channel) {
    this.turned = null;  // the drawn angle, unwrapped, so that 359 -> 1 turns forward
    this.root = el('figure', {class: 'dial', id: `dev${deviceNumber}-ch${channel}`});
    const face = svg('svg', {viewBox: '0 0 200 160', role: 'img'});
    face.append(svg('circle', {cx: 80, cy: 80, r: 70, class: 'rim'}));
    for (let deg = 0; deg < 360; deg += 30) {
      const tick = svg('line', {x1: 80, y1: 12, x2: 80, y2: deg % 90 === 0 ? 22 : 17, class: 'tick'});
      tick.setAttribute('transform', `rotate(${deg} 80 80)`);
      face.append(tick);
    }
    for (const [label, x, y] of [['0', 80, 34], ['90', 128, 84], ['180', 80, 134], ['270', 31, 84]]) {
      const text = svg('text', {x, y, class: 'tick-label'});
      text.textContent = label;
      face.append(text);
    }
    this.aim = svg('g', {class: 'aim'});
    this.wedge = svg('path', {class: 'wedge'});
    this.aim.append(this.wedge, svg('line', {x1: 80, y1: 80, x2: 80, y2: 16, class: 'pointer'}),
                    svg('circle', {cx: 80, cy: 80, r: 5, class: 'hub'}));
    face.append(this.aim);
    face.append(svg('rect', {x: 172, y: 10, width: 10, height: 140, rx: 5, class: 'gauge'}));
    this.tiltMark = svg('rect', {x: 168, y: 0, width: 18, height: 6, rx: 3, class: 'tilt-mark'});
    face.append(this.tiltMark);
    const tiltLabel = svg('text', {x: 177, y: 158, class: 'tick-label'});
    tiltLabel.textContent = 'tilt';
    face.append(tiltLabel);
    this.zoomBar = el('div', {class: 'zoom-fill'});
    this.caption = el('figcaption');
    this.root.append(el('div', {class: 'dial-title', text: `channel ${channel}`}), face,
                     el('div', {class: 'zoom', title: 'zoom'}, this.zoomBar), this.caption);
  }

  update(ch) {
    const p = pointing(ch);
    // The wedge spans the field of view around straight up, then turns.
    const half = (p.fov / 2) * Math.PI / 180;
    const r = 62;
    const x1 = 80 - r * Math.sin(half), x2 = 80 + r * Math.sin(half), y = 80 - r * Math.cos(half);
    this.wedge.setAttribute('d', `M80 80 L${x1.toFixed(1)} ${y.toFixed(1)} A${r} ${r} 0 0 1 ${x2.toFixed(1)} ${y.toFixed(1)} Z`);
    if (this.turned === null) this.turned = p.pan;
    else this.turned += ((p.pan - this.turned) % 360 + 540) % 360 - 180;
    this.aim.style.transform = `rotate(${this.turned}deg)`;
    this.aim.dataset.pan = p.pan.toFixed(1);
    this.aim.dataset.tilt = p.tilt.toFixed(1);
    this.aim.dataset.zoom = String(ch.zoom);
    // Tilt -30 (up) at the top of the gauge, 90 (down) at the bottom.
    this.tiltMark.setAttribute('y', (10 + ((p.tilt + 30) / 120) * 134).toFixed(1));
    this.zoomBar.style.width = `${Math.min(100, Math.max(2, ((ch.zoom - 10) / 350) * 100)).toFixed(1)}%`;
    this.root.classList.toggle('moving', ch.moving);
    this.caption.textContent = `pan ${p.pan.toFixed(1)}°  tilt ${p.tilt.toFixed(1)}°  zoom ×${p.factor.toFixed(1)}\n` +
        `preset ${ch.preset || '–'}  ·  ${ch.mode === 'off' ? 'no automatic mode' : ch.mode}` +
        (ch.moving ? '  ·  moving' : '');
  }
}

class DeviceCard {
  constructor(device) {
    this.number = device.number;
    this.key = `${device.number}/${device.family}/${device.model}`;
    this.root = el('article', {class: `device ${device.family}`, id: `device-${device.number}`});
    const title = el('h2', {}, el('span', {class: 'number', text: String(device.number)}),
                     ` ${device.family} ${device.model}`);
    this.reach = el('span', {class: 'reach'});
    this.where = el('div', {class: 'where', text: `${device.address}:${device.port}`});
    this.behaviour = el('div', {class: 'behaviour'});
    const n = device.number;
    const controls = el('div', {class: 'controls'}, button('down', `down ${n}`), button('up', `up ${n}`),
                        button('reboot', `reboot ${n}`), button('slow', `slow ${n} 2000`, `slow ${n} 2000: answers 2 s late`),
                        button('normal', `normal ${n}`));
    if (device.recorder) controls.append(button('end session', `end-session ${n}`));
    this.root.append(el('header', {}, title, this.reach), this.where, this.behaviour, controls);
    this.dials = [];
    if (device.recorder) this.buildRecorder(device);
    else this.buildCamera(device);
  }

  buildCamera(device) {
    const box = el('div', {class: 'dials'});
    for (const ch of device.channels) {
      const dial = new CameraDial(device.number, ch.channel);
      this.dials.push(dial);
      box.append(dial.root);
    }
    this.root.append(box);
  }

  buildRecorder(device) {
    this.alarmText = el('div', {class: 'alarm-text'});
    this.inputs = el('div', {class: 'inputs'});
    this.inputButtons = [];
    for (const ch of device.channels) {
      const b = el('button', {type: 'button', class: 'input', text: String(ch.channel)});
      b.dataset.input = String(ch.channel);
      b.addEventListener('click', () => {
        const on = b.classList.contains('on');
        runCommand(on ? `alarm ${device.number} clear` : `alarm ${device.number} raise ${ch.channel} 1`);
      });
      this.inputButtons.push(b);
      this.inputs.append(b);
    }
    const alarm = el('section', {class: 'alarm'}, el('h3', {text: 'Alarm inputs'}), this.alarmText, this.inputs,
                     button('clear alarm', `alarm ${device.number} clear`));
    const cobalt = device.family === 'cobalt';
    const head = el('tr', {}, el('th', {text: 'ch'}), el('th', {text: 'recording'}),
                    ...(cobalt ? [el('th', {text: 'camera'})] : []), el('th', {text: 'operation'}),
                    el('th', {text: 'pan tilt zoom'}));
    this.rows = el('tbody');
    this.cells = [];
    for (const ch of device.channels) {
      const rec = el('button', {type: 'button', class: 'rec'});
      rec.addEventListener('click', () => {
        runCommand(`rec ${device.number} ${ch.channel} ${rec.classList.contains('on') ? 'off' : 'on'}`);
      });
      const cells = {rec, camera: el('td'), operation: el('td'), position: el('td', {class: 'num'})};
      this.cells.push(cells);
      this.rows.append(el('tr', {id: `dev${device.number}-ch${ch.channel}`}, el('td', {text: String(ch.channel)}),
                          el('td', {}, rec), ...(cobalt ? [cells.camera] : []), cells.operation, cells.position));
    }
    const table = el('div', {class: 'channels'}, el('table', {}, el('thead', {}, head), this.rows));
    this.root.append(alarm, el('h3', {text: 'Channels'}), table);
  }

  update(device) {
    this.reach.textContent = device.reach;
    this.reach.className = `reach ${device.reach}`;
    this.root.classList.toggle('away', device.reach !== 'up');
    this.behaviour.textContent = device.behaviour === 'normal' ? 'answers normally' : device.behaviour;
    this.behaviour.classList.toggle('faulty', device.behaviour !== 'normal');
    if (!device.recorder) {
      device.channels.forEach((ch, i) => this.dials[i].update(ch));
      return;
    }
    const a = device.alarm;
    this.alarmText.textContent = a.indication ? `alarm on input ${a.source} (message ${a.message})` : 'no alarm';
    this.alarmText.classList.toggle('raised', a.indication !== 0);
    for (const b of this.inputButtons) {
      b.classList.toggle('on', a.indication !== 0 && String(a.source) === b.dataset.input);
    }
    device.channels.forEach((ch, i) => {
      const c = this.cells[i];
      c.rec.textContent = ch.recording ? 'recording' : 'off';
      c.rec.classList.toggle('on', ch.recording);
      if (ch.camera !== undefined) {
        c.camera.textContent = ch.camera === 'none' ? '–' : ch.camera;
        c.camera.title = ch.camera === 'none' ? 'no camera' : `${ch.camera_model} ${ch.title}`;
        c.camera.className = ch.camera.replace(' ', '-');
      }
      c.operation.textContent = ch.mode === 'off' ? '–' : ch.mode;
      const p = pointing(ch);
      c.position.textContent = `${p.pan.toFixed(0)}° ${p.tilt.toFixed(0)}° ×${p.factor.toFixed(1)}` +
          (ch.moving ? ' ↻' : '');
    });
  }
}

const cards = new Map();

function renderState(state) {
  const box = document.getElementById('devices');
  const seen = new Set();
  for (const device of state.devices) {
    const key = `${device.number}/${device.family}/${device.model}`;
    let card = cards.get(device.number);
    if (!card || card.key !== key) {
      card = new DeviceCard(device);
      if (cards.has(device.number)) cards.get(device.number).root.replaceWith(card.root);
      else box.append(card.root);
      cards.set(device.number, card);
    }
    card.update(device);
    seen.add(device.number);
  }
  for (const [number, card] of cards) {
    if (!seen.has(number)) {
      card.root.remove();
      cards.delete(number);
    }
  }
  document.getElementById('summary').textContent =
      `${state.devices.length} device${state.devices.length === 1 ? '' : 's'}`;
  renderScenario(state.scenario);
}

function renderScenario(steps) {
  const panel = document.getElementById('scenario-panel');
  panel.hidden = steps.length === 0;
  const list = document.getElementById('scenario');
  while (list.children.length > steps.length) list.lastChild.remove();
  steps.forEach((step, i) => {
    let item = list.children[i];
    if (!item) {
      item = el('li', {}, el('span', {class: 'at'}), el('code'), el('span', {class: 'state'}), el('div', {class: 'detail'}));
      list.append(item);
    }
    item.className = `step ${step.state}`;
    item.children[0].textContent = `${step.at} s`;
    item.children[1].textContent = step.text;
    item.children[2].textContent = step.state;
    item.children[3].textContent = step.detail;
  });
}

function logMatches(row, filter) {
  if (!filter) return true;
  if (/^\d+$/.test(filter)) return row.dataset.device === filter;
  return row.dataset.text.includes(filter);
}

// A stream opened again sends the latest requests again.
let lastLogNumber = 0;

function addLog(entries) {
  const body = document.querySelector('#log tbody');
  const filter = document.getElementById('filter').value.trim();
  for (const e of entries) {
    if (e.n <= lastLogNumber) continue;
    lastLogNumber = e.n;
    const row = el('tr', {}, el('td', {class: 'time', text: e.time}), el('td', {class: 'num', text: String(e.device)}),
                   el('td', {class: 'target', text: `${e.method} ${e.target}`}));
    row.dataset.device = String(e.device);
    row.dataset.text = `${e.method} ${e.target}`;
    row.hidden = !logMatches(row, filter);
    body.prepend(row);
  }
  while (body.children.length > MOST_LOG_ROWS) body.lastChild.remove();
  countLog();
}

function countLog() {
  const rows = document.querySelectorAll('#log tbody tr');
  const shown = [...rows].filter((r) => !r.hidden).length;
  document.getElementById('log-count').textContent = shown === rows.length ? `${rows.length}` : `${shown} of ${rows.length}`;
}

function applyFilter() {
  const filter = document.getElementById('filter').value.trim();
  for (const row of document.querySelectorAll('#log tbody tr')) row.hidden = !logMatches(row, filter);
  countLog();
}

function connect() {
  const link = document.getElementById('link');
  const events = new EventSource('/api/events');
  events.addEventListener('open', () => {
    link.textContent = 'live';
    link.className = 'link live';
  });
  events.addEventListener('error', () => {
    link.textContent = 'reconnecting';
    link.className = 'link waiting';
  });
  events.addEventListener('state', (e) => renderState(JSON.parse(e.data)));
  events.addEventListener('log', (e) => addLog(JSON.parse(e.data)));
}

document.getElementById('filter').addEventListener('input', applyFilter);
document.getElementById('console-form').addEventListener('submit', (e) => {
  e.preventDefault();
  const input = document.getElementById('command');
  const command = input.value.trim();
  if (command) runCommand(command);
});
connect();
