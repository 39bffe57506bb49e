#!/usr/bin/env python3
"""`scripts/translations check` against a small tree of its own: a QML page
and a C++ file whose texts are all translated pass; a new text in either, a
text moved to another context, a text gone from the sources and an entry
left untranslated each fail, naming the text."""

import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SCRIPT = sys.argv[1]
LUPDATE = sys.argv[2]

PAGE = '''import QtQuick

Text {
    text: qsTr("Vyber knihu")
}
'''
OTHER = '''import QtQuick

Text {
    text: qsTr("Zavřít")
}
'''
PROGRAM = '''#include <QCoreApplication>

QString kind()
{
    return QCoreApplication::translate("Runtime", "Příjem");
}
'''

# Each case changes one file of the tree in step; expected: the check's exit
# status and a text its report must name.
CASES = [
    ('in step', {}, 0, None),
    ('new QML text', {'Page.qml': PAGE.replace('}\n', '    Accessible.name: qsTr("Hledat v seznamu")\n}\n')},
     1, 'Page: Hledat v seznamu'),
    ('new C++ text', {'program.cpp': PROGRAM + 'QString sent() { return QCoreApplication::translate("Runtime", "Odesláno"); }\n'},
     1, 'Runtime: Odesláno'),
    ('text moved to another context', {'Page.qml': PAGE.replace('Vyber knihu', 'Zavřít'),
                                       'Other.qml': OTHER.replace('Zavřít', 'Vyber knihu')},
     1, 'Other: Vyber knihu'),
    ('text gone from the sources', {'program.cpp': PROGRAM.replace('Příjem', 'Příjem platby')},
     1, 'Runtime: Příjem'),
    ('entry left untranslated', {'zarn_de.ts': None}, 1, 'zarn_de.ts: Page: Vyber knihu'),
]
TRANSLATIONS = {'Vyber knihu': ('Choose a book', 'Wähle ein Buch'), 'Zavřít': ('Close', 'Schließen'),
                'Příjem': ('Received', 'Empfangen')}


def write(path, text):
    with open(path, 'w', encoding='utf-8') as handle:
        handle.write(text)


def make_tree(folder):
    """The tree in step: sources, and translation files that lupdate made
    from them and that hold every translation."""
    sources = {'Page.qml': PAGE, 'Other.qml': OTHER, 'program.cpp': PROGRAM}
    for name, text in sources.items():
        write(os.path.join(folder, name), text)
    project = {'sources': [os.path.join(folder, name) for name in sources],
               'translations': [os.path.join(folder, 'zarn_en.ts'), os.path.join(folder, 'zarn_de.ts')],
               'options': ['-locations', 'none']}
    write(os.path.join(folder, 'project.json'), json.dumps(project))
    subprocess.run([LUPDATE, '-locations', 'none'] + project['sources'] + ['-ts'] + project['translations'],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    for column, ts_file in enumerate(project['translations']):
        tree = ET.parse(ts_file)
        for message in tree.getroot().iter('message'):
            translation = message.find('translation')
            translation.text = TRANSLATIONS[message.findtext('source')][column]
            translation.attrib.pop('type', None)
        tree.write(ts_file, encoding='utf-8', xml_declaration=True)


def untranslate(ts_file):
    tree = ET.parse(ts_file)
    for message in tree.getroot().iter('message'):
        if message.findtext('source') == 'Vyber knihu':
            message.find('translation').set('type', 'unfinished')
    tree.write(ts_file, encoding='utf-8', xml_declaration=True)


failures = []
for tag, changes, status, named in CASES:
    with tempfile.TemporaryDirectory(prefix='zarn-translationscheck-') as folder:
        make_tree(folder)
        for name, text in changes.items():
            if text is None:
                untranslate(os.path.join(folder, name))
            else:
                write(os.path.join(folder, name), text)
        run = subprocess.run([sys.executable, SCRIPT, 'check', '--lupdate', LUPDATE,
                              '--project', os.path.join(folder, 'project.json')],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
        if run.returncode != status or (named and named not in run.stdout):
            failures.append('%s: status %d, expected %d naming %r; report:\n%s'
                            % (tag, run.returncode, status, named, run.stdout))
        else:
            print('PASS: %s' % tag)

for failure in failures:
    print('FAIL: ' + failure)
sys.exit(1 if failures else 0)
