#!/usr/bin/env python3
"""Measures our RTF reader against LibreOffice on a folder of RTF files.

    apt-get install -y libreoffice-writer-nogui      # by hand; not a CI dependency
    bash scripts/build build                          # builds build/tools/rtf_dump
    python3 tools/rtf_measure.py FOLDER [--dump build/tools/rtf_dump] [--cache DIR]
        [--timeout 60] [--aside FILE] [--details]

For each FOLDER/*.rtf LibreOffice converts the file, each conversion with its
own time limit, with `soffice --headless --convert-to "txt:Text (encoded):UTF8"`
(the words it shows, list labels included) and `--convert-to fodt` (the
features); its results are cached in --cache (default FOLDER/../lo-cache), so
a second run only reads the files with our reader again. A file LibreOffice
cannot convert is not judged. Our side is `rtf_dump FILE`, the same document
as JSON. Printed: files loaded, files whose words are the same (sequence
similarity >= 0.99), and per feature in how many of the files where
LibreOffice shows it we keep it (the feature's words, or paragraphs, agree to
>= 0.9). --aside names a file of lines "NAME<TAB>REASON": files whose
difference is LibreOffice's own doing; the table is printed both with them
and without them. --details prints each file's differences.
"""

import argparse
import difflib
import json
import os
import re
import signal
import subprocess
import sys
import unicodedata
import xml.etree.ElementTree as ET

WORDS_EQUAL = 0.99
FEATURE_KEPT = 0.9

NS = {
    'office': 'urn:oasis:names:tc:opendocument:xmlns:office:1.0',
    'style': 'urn:oasis:names:tc:opendocument:xmlns:style:1.0',
    'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0',
    'table': 'urn:oasis:names:tc:opendocument:xmlns:table:1.0',
    'fo': 'urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0',
    'draw': 'urn:oasis:names:tc:opendocument:xmlns:drawing:1.0',
}


def q(name):
    prefix, local = name.split(':')
    return '{%s}%s' % (NS[prefix], local)


FEATURES = ['bold', 'italic', 'underline', 'strike', 'colour', 'highlight',
            'super/subscript', 'left indent', 'right indent', 'first-line indent',
            'space before/after', 'tab stops', 'lists', 'alignment', 'tables']


def normalize(text):
    text = unicodedata.normalize('NFC', text)
    text = text.replace('\ufeff', '').replace('\ufffc', '')
    return text.replace('\u00a0', ' ').replace('\u2028', '\n')


def words(text):
    return normalize(text).split()


def ratio(a, b):
    if not a and not b:
        return 1.0
    return difflib.SequenceMatcher(None, a, b, autojunk=False).ratio()


def key_of(text):
    return ' '.join(words(text)[:8])


# --- LibreOffice's side ----------------------------------------------------------

def convert(soffice, path, fmt, ext, cache, timeout):
    base = os.path.splitext(os.path.basename(path))[0]
    out = os.path.join(cache, base + '.' + ext)
    if os.path.exists(out) or os.path.exists(out + '.failed'):
        return out if os.path.exists(out) else None
    profile = 'file://' + os.path.abspath(os.path.join(cache, 'profile'))
    # Its own session, so that a conversion that hangs ends with its children.
    proc = subprocess.Popen([soffice, '-env:UserInstallation=' + profile, '--headless',
                             '--convert-to', fmt, '--outdir', cache, path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
    if not os.path.exists(out):
        open(out + '.failed', 'w').close()
        return None
    return out


def length_pt(value):
    if value is None:
        return 0.0
    m = re.match(r'(-?[\d.]+)(in|cm|mm|pt|pc|px)?', value)
    if not m:
        return 0.0
    n = float(m.group(1))
    return n * {'in': 72.0, 'cm': 72 / 2.54, 'mm': 72 / 25.4, 'pt': 1.0,
                'pc': 12.0, 'px': 0.75, None: 1.0}[m.group(2)]


def merged(base, over):
    """Properties `over` set on top of `base`: a colour of its own ends the
    window's colour set below it."""
    out = dict(base)
    if q('fo:color') in over and q('style:use-window-font-color') not in over:
        out.pop(q('style:use-window-font-color'), None)
    out.update(over)
    return out


class Styles:
    def __init__(self, root):
        self.styles = {}
        self.lists = {}
        self.defaults = {}
        for container in ('office:styles', 'office:automatic-styles'):
            for node in root.iter(q(container)):
                for s in node:
                    if s.tag == q('style:style'):
                        self.styles[(s.get(q('style:family')), s.get(q('style:name')))] = s
                    elif s.tag == q('text:list-style'):
                        self.lists[s.get(q('style:name'))] = s
                    elif s.tag == q('style:default-style'):
                        self.defaults[s.get(q('style:family'))] = s

    def props(self, family, name, kind):
        """The merged properties (attributes of style:KIND-properties) of a style."""
        chain = []
        seen = set()
        while name and (family, name) in self.styles and name not in seen:
            seen.add(name)
            s = self.styles[(family, name)]
            chain.append(s)
            name = s.get(q('style:parent-style-name'))
        out = {}
        default = self.defaults.get(family)
        for s in ([default] if default is not None else []) + list(reversed(chain)):
            for p in s.findall(q('style:' + kind + '-properties')):
                out = merged(out, p.attrib)
                if kind == 'paragraph':
                    tabs = p.find(q('style:tab-stops'))
                    if tabs is not None:
                        out['tabs'] = [length_pt(t.get(q('style:position'))) for t in tabs]
        return out

    def list_style_of(self, family, name):
        seen = set()
        while name and (family, name) in self.styles and name not in seen:
            seen.add(name)
            s = self.styles[(family, name)]
            if s.get(q('style:list-style-name')):
                return s.get(q('style:list-style-name'))
            name = s.get(q('style:parent-style-name'))
        return None

    def list_kind(self, list_name, level):
        ls = self.lists.get(list_name)
        if ls is None:
            return None
        for lvl in ls:
            if lvl.get(q('text:level')) == str(level):
                if lvl.tag in (q('text:list-level-style-bullet'), q('text:list-level-style-image')):
                    return 'bullet'
                if lvl.tag == q('text:list-level-style-number'):
                    return 'number' if lvl.get(q('style:num-format')) else None
                return None
        return None


SKIPPED = {q('text:note'), q('draw:frame'), q('text:tracked-changes'),
           q('office:annotation'), q('text:bookmark-ref')}


def lo_paragraphs(fodt):
    root = ET.parse(fodt).getroot()
    styles = Styles(root)
    body = root.find(q('office:body'))
    paragraphs = []

    def runs_of(node, tprops, out):
        if node.tag in SKIPPED:
            return
        if node.text:
            out.append((node.text, tprops))
        for child in node:
            if child.tag in SKIPPED:
                pass
            elif child.tag == q('text:span') or child.tag == q('text:a'):
                p = merged(tprops, styles.props('text', child.get(q('text:style-name')), 'text'))
                runs_of(child, p, out)
            elif child.tag == q('text:s'):
                out.append((' ' * int(child.get(q('text:c'), '1')), tprops))
            elif child.tag in (q('text:tab'), q('text:line-break')):
                out.append((' ', tprops))
            else:
                runs_of(child, tprops, out)
            if child.tail:
                out.append((child.tail, tprops))

    def walk(node, lists, table):
        for child in node:
            tag = child.tag
            if tag in SKIPPED:
                continue
            if tag in (q('text:p'), q('text:h')):
                name = child.get(q('text:style-name'))
                pprops = styles.props('paragraph', name, 'paragraph')
                tprops = styles.props('paragraph', name, 'text')
                runs = []
                runs_of(child, tprops, runs)
                kind = None
                if lists:
                    list_name = lists[0] or styles.list_style_of('paragraph', name)
                    kind = styles.list_kind(list_name, len(lists))
                paragraphs.append({'pprops': pprops, 'runs': runs, 'list': kind,
                                   'table': table})
            elif tag == q('text:list'):
                name = child.get(q('text:style-name'))
                walk(child, lists + [name if not lists else (lists[0] or name)], table)
            elif tag == q('text:list-header'):
                walk(child, [], table)
            elif tag == q('table:table'):
                walk(child, lists, table + 1)
            else:
                walk(child, lists, table)

    walk(body, [], 0)
    out = []
    for p in paragraphs:
        runs = []
        for text, t in p['runs']:
            if t.get(q('text:display')) == 'none':
                continue
            weight = t.get(q('fo:font-weight'), 'normal')
            position = t.get(q('style:text-position'), '')
            va = None
            if position.startswith('super') or re.match(r'^\d*[1-9]', position):
                va = 'super'
            elif position.startswith('sub') or position.startswith('-'):
                va = 'sub'
            colour = t.get(q('fo:color'))
            if t.get(q('style:use-window-font-color')) == 'true' or colour in ('#000000', None):
                colour = None
            bg = t.get(q('fo:background-color'))
            runs.append({
                't': text,
                'b': weight == 'bold' or (weight.isdigit() and int(weight) >= 600),
                'i': t.get(q('fo:font-style'), 'normal') in ('italic', 'oblique'),
                'u': t.get(q('style:text-underline-style'), 'none') != 'none',
                's': t.get(q('style:text-line-through-style'), 'none') != 'none',
                'color': colour.lower() if colour else None,
                'bg': bg if bg and bg != 'transparent' else None,
                'va': va,
            })
        pp = p['pprops']
        align = pp.get(q('fo:text-align'), 'start')
        align = {'start': 'left', 'end': 'right', 'left': 'left', 'right': 'right',
                 'center': 'center', 'justify': 'justify'}.get(align, 'left')
        out.append({
            'text': ''.join(r['t'] for r in runs),
            'runs': runs,
            'align': align,
            'left': length_pt(pp.get(q('fo:margin-left'))),
            'right': length_pt(pp.get(q('fo:margin-right'))),
            'first': length_pt(pp.get(q('fo:text-indent'))),
            'before': length_pt(pp.get(q('fo:margin-top'))),
            'after': length_pt(pp.get(q('fo:margin-bottom'))),
            'tabs': pp.get('tabs', []),
            'list': p['list'],
            'table': p['table'] > 0,
        })
    return out


# --- our side --------------------------------------------------------------------

BULLETS = '\u2022\u25e6\u25aa'


def our_paragraphs(dump):
    out = []
    for p in dump['paragraphs']:
        runs = []
        for r in p['runs']:
            colour = r.get('color')
            runs.append({'t': r['t'], 'b': 'b' in r, 'i': 'i' in r, 'u': 'u' in r,
                         's': 's' in r,
                         'color': colour if colour and colour != '#000000' else None,
                         'bg': r.get('bg'), 'va': r.get('va')})
        label = p.get('label')
        kind = None
        if label is not None:
            kind = 'bullet' if label and label[0] in BULLETS else ('number' if label else None)
        out.append({'text': p['text'], 'runs': runs, 'align': p['align'],
                    'left': p['left'], 'right': p['right'], 'first': p['first'],
                    'before': p['before'], 'after': p['after'], 'tabs': p['tabs'],
                    'list': kind, 'table': 'table' in p, 'label': label})
    return out


def our_text(paragraphs):
    lines = []
    for p in paragraphs:
        label = p.get('label')
        lines.append((label + ' ' if label else '') + p['text'])
    return '\n'.join(lines)


# --- features --------------------------------------------------------------------

def char_tokens(paragraphs, test):
    tokens = []
    for p in paragraphs:
        for r in p['runs']:
            value = test(r)
            if value:
                tokens += [(w, value) for w in words(r['t'])]
    return tokens


def para_tokens(paragraphs, test):
    tokens = []
    for p in paragraphs:
        if not words(p['text']):
            continue
        value = test(p)
        if value:
            tokens.append((key_of(p['text']), value))
    return tokens


def q2(points):
    """A length in half points. Lengths come in twips (multiples of 5
    mostly) on both sides, LibreOffice's as inches to four places: the quarter
    keeps both away from a bucket's edge."""
    return round(points * 2 + 0.25)


def outside_lists(test):
    return lambda p: None if p['list'] else test(p)


FEATURE_TESTS = {
    'bold': lambda ps: char_tokens(ps, lambda r: r['b']),
    'italic': lambda ps: char_tokens(ps, lambda r: r['i']),
    'underline': lambda ps: char_tokens(ps, lambda r: r['u']),
    'strike': lambda ps: char_tokens(ps, lambda r: r['s']),
    'colour': lambda ps: char_tokens(ps, lambda r: r['color']),
    'highlight': lambda ps: char_tokens(ps, lambda r: r['bg'] is not None),
    'super/subscript': lambda ps: char_tokens(ps, lambda r: r['va']),
    'left indent': lambda ps: para_tokens(
        ps, outside_lists(lambda p: q2(p['left']) if q2(p['left']) > 0 else None)),
    'right indent': lambda ps: para_tokens(
        ps, lambda p: q2(p['right']) if q2(p['right']) > 0 else None),
    'first-line indent': lambda ps: para_tokens(
        ps, outside_lists(lambda p: q2(p['first']) if q2(p['first']) != 0 else None)),
    'space before/after': lambda ps: para_tokens(
        ps, lambda p: (q2(p['before']), q2(p['after']))
        if q2(p['before']) > 0 or q2(p['after']) > 0 else None),
    'tab stops': lambda ps: para_tokens(
        ps, lambda p: tuple(q2(t) for t in p['tabs']) if p['tabs'] else None),
    'lists': lambda ps: para_tokens(ps, lambda p: p['list']),
    'alignment': lambda ps: para_tokens(
        ps, lambda p: p['align'] if p['align'] != 'left' else None),
    'tables': lambda ps: [(w, 1) for p in ps if p['table'] for w in words(p['text'])],
}


def judge(name, lo_txt, lo_fodt, dump_path, timeout):
    result = {'name': name, 'loaded': False, 'judged': lo_txt is not None,
              'features': {}}
    try:
        run = subprocess.run([dump_path, os.path.join(ARGS.folder, name)],
                             capture_output=True, timeout=timeout, check=False)
    except subprocess.TimeoutExpired:
        result['error'] = 'timeout'
        return result
    if run.returncode != 0:
        result['error'] = run.stderr.decode(errors='replace').strip()
        return result
    result['loaded'] = True
    ours = our_paragraphs(json.loads(run.stdout))
    if lo_txt is None:
        return result
    with open(lo_txt, encoding='utf-8', errors='replace') as f:
        theirs_words = words(f.read())
    ours_words = words(our_text(ours))
    result['ratio'] = ratio(theirs_words, ours_words)
    if result['ratio'] < 1.0:
        sm = difflib.SequenceMatcher(None, theirs_words, ours_words, autojunk=False)
        diffs = []
        for op, a1, a2, b1, b2 in sm.get_opcodes():
            if op != 'equal':
                diffs.append('%s LO[%s] ours[%s]' % (op, ' '.join(theirs_words[a1:a2][:12]),
                                                     ' '.join(ours_words[b1:b2][:12])))
        result['diffs'] = diffs[:8]
    if lo_fodt is None:
        return result
    try:
        theirs = lo_paragraphs(lo_fodt)
    except ET.ParseError:
        return result
    for feature in FEATURES:
        t = FEATURE_TESTS[feature](theirs)
        if not t:
            continue
        o = FEATURE_TESTS[feature](ours)
        result['features'][feature] = (ratio(t, o) >= FEATURE_KEPT, ratio(t, o))
    return result


def table(results, title):
    judged = [r for r in results if r['judged'] and r['loaded']]
    loaded = sum(1 for r in results if r['loaded'])
    equal = sum(1 for r in judged if r.get('ratio', 0) >= WORDS_EQUAL)
    print('== %s' % title)
    print('files: %d, loaded: %d, judged (LibreOffice read them): %d'
          % (len(results), loaded, len([r for r in results if r['judged']])))
    print('same words: %d of %d (%.1f %%)' % (equal, len(judged),
                                              100.0 * equal / max(1, len(judged))))
    for feature in FEATURES:
        shown = [r for r in judged if feature in r['features']]
        kept = [r for r in shown if r['features'][feature][0]]
        print('  %-20s kept in %3d of %3d%s' % (
            feature, len(kept), len(shown),
            '  (%.0f %%)' % (100.0 * len(kept) / len(shown)) if shown else ''))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('folder')
    parser.add_argument('--dump', default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', 'build', 'tools', 'rtf_dump'))
    parser.add_argument('--cache')
    parser.add_argument('--soffice', default='soffice')
    parser.add_argument('--timeout', type=int, default=60)
    parser.add_argument('--aside')
    parser.add_argument('--details', action='store_true')
    global ARGS
    ARGS = parser.parse_args()
    cache = ARGS.cache or os.path.join(os.path.dirname(os.path.abspath(ARGS.folder)), 'lo-cache')
    os.makedirs(cache, exist_ok=True)
    names = sorted(n for n in os.listdir(ARGS.folder) if n.lower().endswith('.rtf'))
    results = []
    for name in names:
        path = os.path.join(ARGS.folder, name)
        lo_txt = convert(ARGS.soffice, path, 'txt:Text (encoded):UTF8', 'txt', cache,
                         ARGS.timeout)
        lo_fodt = convert(ARGS.soffice, path, 'fodt', 'fodt', cache, ARGS.timeout)
        results.append(judge(name, lo_txt, lo_fodt, ARGS.dump, ARGS.timeout))
    aside = {}
    if ARGS.aside:
        with open(ARGS.aside, encoding='utf-8') as f:
            for line in f:
                if line.strip() and not line.startswith('#'):
                    n, _, reason = line.rstrip('\n').partition('\t')
                    aside[n] = reason
    if ARGS.details:
        for r in results:
            lost = [f for f, (kept, _) in r['features'].items() if not kept]
            if not r['loaded'] or r.get('ratio', 1) < WORDS_EQUAL or lost:
                print('%s: %s ratio=%.3f lost=%s%s' % (
                    r['name'], 'loaded' if r['loaded'] else 'NOT LOADED ' + r.get('error', ''),
                    r.get('ratio', 0), ','.join(lost),
                    '  [aside: %s]' % aside[r['name']] if r['name'] in aside else ''))
                for d in r.get('diffs', []):
                    print('    ' + d)
    table(results, 'all files')
    if aside:
        table([r for r in results if r['name'] not in aside],
              'without the %d files set aside (--aside: LibreOffice\'s own doing, or ours by design)' % len(
                  [r for r in results if r['name'] in aside]))


if __name__ == '__main__':
    main()
