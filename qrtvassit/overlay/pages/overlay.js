// The overlay pages: lines from the assistant's event stream, drawn as text only. Every
// piece of outside text goes through textContent, never through HTML.
(function () {
  'use strict';

  var params = new URLSearchParams(window.location.search);
  var page = document.body.getAttribute('data-page') === 'gifts' ? 'gifts' : 'chat';
  var box = document.getElementById('lines');
  var COLOUR = /^#[0-9a-fA-F]{6}$/;

  function intParam(name, fallback, low, high) {
    var raw = params.get(name);
    if (raw === null || !/^\d+$/.test(raw)) return fallback;
    return Math.min(high, Math.max(low, parseInt(raw, 10)));
  }
  function colourParam(name) {
    var raw = params.get(name);
    if (raw === null) return null;
    if (raw.charAt(0) !== '#') raw = '#' + raw;
    return COLOUR.test(raw) ? raw : null;
  }
  function flagParam(name, fallback) {
    var raw = params.get(name);
    if (raw === null) return fallback;
    return !/^(0|false|no|off)$/i.test(raw);
  }

  // The look: query parameters first, the assistant's display settings (hello) next.
  var look = {
    size: intParam('size', 0, 6, 200),         // 0: from the display settings
    colour: colourParam('color'),               // null: from the display settings
    lines: intParam('lines', page === 'gifts' ? 8 : 12, 1, 200),
    fade: intParam('fade', 30, 0, 86400),       // seconds; 0 keeps lines
    tags: flagParam('tags', true),
    gifts: flagParam('gifts', true)             // the chat page's gift lines
  };
  if (!look.tags) document.body.classList.add('hide-tags');

  function applyHello(hello) {
    var size = look.size || (typeof hello.font_size === 'number' ? hello.font_size : 0);
    if (size >= 6 && size <= 200) document.body.style.fontSize = size + 'px';
    var colour = look.colour || (COLOUR.test(hello.font_colour || '') ? hello.font_colour : null);
    if (colour) document.body.style.color = colour;
  }
  // The chat text's colour: the page's own when given, else the line's (the display setting).
  var defaultText = look.colour;

  function piece(text, cls, colour) {
    var span = document.createElement('span');
    span.textContent = String(text);
    if (cls) span.className = cls;
    if (colour && COLOUR.test(colour)) span.style.color = colour;
    return span;
  }
  function colours(ev) { return ev.colours && typeof ev.colours === 'object' ? ev.colours : {}; }
  function textOf(list) {
    var out = [];
    (Array.isArray(list) ? list : []).forEach(function (run) {
      if (run && typeof run.emoticon === 'string') out.push(piece(run.emoticon, 'emoticon'));
      else if (run && typeof run.text === 'string') out.push(document.createTextNode(run.text));
    });
    return out;
  }
  function sender(line, ev) {
    var c = colours(ev);
    if (ev.role) line.appendChild(piece(ev.role, 'role', c.tags));
    line.appendChild(piece(ev.name || '', 'name', c.name));
    var tags = Array.isArray(ev.tags) ? ev.tags.filter(function (t) { return typeof t === 'string'; }) : [];
    if (tags.length) line.appendChild(piece(tags.join(''), 'tags', c.tags));
  }

  function build(ev) {
    var c = colours(ev);
    var line = document.createElement('div');
    line.className = 'line ' + (ev.type === 'gift' ? 'gift' : ev.type === 'notice' ? 'notice'
                                : ev.type === 'welcome' ? 'welcome' : 'chat');
    if (ev.type === 'chat') {
      sender(line, ev);
      var text = piece('', 'text', defaultText || c.text);
      textOf(ev.text).forEach(function (node) { text.appendChild(node); });
      line.appendChild(text);
    } else if (ev.type === 'gift') {
      sender(line, ev);
      line.appendChild(piece('送给主播', 'verb', '#b82525'));
      if (page === 'gifts') {
        line.appendChild(piece(ev.gift || '', 'gift-name', c.text));
        var total = Number(ev.total) > 0 ? Number(ev.total) : Number(ev.count) || 1;
        line.appendChild(piece('x' + total, 'count', c.text));
      } else {
        line.appendChild(piece(String(Number(ev.count) || 0), 'count', c.text));
        line.appendChild(piece('个', 'unit', '#b82525'));
        line.appendChild(piece(ev.gift || '', 'gift-name', c.text));
      }
    } else if (ev.type === 'welcome') {
      line.appendChild(piece('欢迎', 'verb', c.text));
      sender(line, ev);
      line.appendChild(piece('进入直播间', 'verb', c.text));
    } else if (ev.type === 'notice') {
      line.appendChild(piece(ev.prefix || '', 'prefix', c.text));
      var body = piece('', 'text', c.text);
      textOf(ev.text).forEach(function (node) { body.appendChild(node); });
      line.appendChild(body);
    } else {
      return null;
    }
    return line;
  }

  function wanted(ev) {
    if (!ev || typeof ev !== 'object') return false;
    if (page === 'gifts') return ev.type === 'gift';
    return look.gifts || ev.type !== 'gift';
  }

  // The gift page keeps one entry per sender and gift, moved to the bottom with its new
  // running count, like the assistant's gift pane.
  var giftEntries = new Map();
  function giftKey(ev) { return (ev.name || '') + '\u0000' + (ev.gift || ''); }

  function fadeLater(line, ageMs) {
    if (!look.fade) return;
    var left = Math.max(0, look.fade * 1000 - ageMs);
    setTimeout(function () {
      line.classList.add('gone');
      setTimeout(function () { remove(line); }, 900);
    }, left);
  }
  function remove(line) {
    if (line.parentNode) line.parentNode.removeChild(line);
    if (line.giftKey && giftEntries.get(line.giftKey) === line) giftEntries.delete(line.giftKey);
  }

  function show(events) {
    var now = Date.now();
    var fresh = events.filter(function (ev) {
      return wanted(ev) && !(look.fade && typeof ev.t === 'number' && now - ev.t > look.fade * 1000);
    });
    // A flood arrives as its newest lines: only what can be seen is built.
    fresh.slice(-look.lines).forEach(function (ev) {
      var line = build(ev);
      if (!line) return;
      if (page === 'gifts') {
        line.giftKey = giftKey(ev);
        var old = giftEntries.get(line.giftKey);
        if (old) remove(old);
        giftEntries.set(line.giftKey, line);
      }
      box.appendChild(line);
      fadeLater(line, typeof ev.t === 'number' ? Math.max(0, now - ev.t) : 0);
    });
    while (box.children.length > look.lines) remove(box.firstChild);
  }

  function connect() {
    var url = 'ws://' + window.location.host + '/stream/' + page + '?token=' +
              encodeURIComponent(params.get('token') || '');
    var socket = new WebSocket(url);
    // Every stream starts with the newest lines: what is shown is drawn afresh from them.
    socket.onopen = function () {
      while (box.firstChild) box.removeChild(box.firstChild);
      giftEntries.clear();
    };
    socket.onmessage = function (message) {
      var data;
      try { data = JSON.parse(message.data); } catch (e) { return; }
      if (Array.isArray(data)) show(data);
      else if (data && data.type === 'hello') applyHello(data);
    };
    // The assistant restarts with its window: keep trying, quietly.
    socket.onclose = function () { setTimeout(connect, 2000); };
  }
  connect();
}());
