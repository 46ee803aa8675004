"""The source checks on small trees that hold the faults they look for."""

import json
import tempfile
import unittest
from pathlib import Path

import check_include_layers
import check_korean_texts


def tree(files):
    root = Path(tempfile.mkdtemp())
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
    return root


class IncludeLayers(unittest.TestCase):
    def test_an_include_from_a_lower_layer_to_a_higher_one_is_reported(self):
        root = tree({
            "app/export/recorder.h": "#pragma once\n",
            "app/engine/run/stage.h": '#include "common/text.h"\n#include "export/recorder.h"\n',
            "app/common/text.h": "#pragma once\n",
            "app/shell/panel.cpp": '#include "engine/run/stage.h"\n#include "localization/table.h"\n',
            "app/localization/table.h": '#include "common/text.h"\n',
            "native/folioforge/src/lane.cpp": '#include "lane.h"\n#include "engine/run/stage.h"\n',
            "native/folioforge/src/lane.h": "#pragma once\n",
        })
        self.assertEqual(check_include_layers.violations(root), [
            "app/engine/run/stage.h:2: app/engine includes app/export/recorder.h of app/export, a layer above it",
            "native/folioforge/src/lane.cpp:2: native/folioforge includes app/engine/run/stage.h of app/engine, "
            "a layer above it",
        ])

    def test_circles_angle_brackets_and_missing_headers_are_reported(self):
        root = tree({
            # A unit is a header with its source: list.cpp → row.h and row.cpp → list.h close a circle.
            "app/shell/list.h": "#pragma once\n",
            "app/shell/list.cpp": '#include "shell/list.h"\n#include "shell/row.h"\n',
            "app/shell/row.h": "#pragma once\n",
            "app/shell/row.cpp": '#include "shell/row.h"\n#include "shell/list.h"\n',
            # A chain without a way back is no circle.
            "app/shell/chip.h": '#include "shell/row.h"\n',
            "app/common/text.h": "#pragma once\n#include <QString>\n#include <qpdf/QPDF.hh>\n",
            "app/common/build_settings.h.in": "#define VERSION \"@VERSION@\"\n",
            "app/common/version.cpp": '#include "common/build_settings.h"\n#include <common/text.h>\n'
                                      '#include "common/missing.h"\n',
        })
        self.assertEqual(check_include_layers.violations(root), [
            "app/common/version.cpp:2: includes the project header common/text.h in angle brackets",
            "app/common/version.cpp:3: includes common/missing.h, which no include root holds",
            "include circle: app/shell/list \u2194 app/shell/row",
        ])

    def test_a_workspace_subfolder_reaching_the_top_level_is_reported(self):
        root = tree({
            "app/workspace/screen_state.h": '#include "workspace/document/document.h"\n',
            "app/workspace/document/document.h": "#pragma once\n",
            "app/workspace/document/document.cpp": '#include "workspace/document/document.h"\n',
            # Sideways between subfolders is fine; up to the state is not.
            "app/workspace/task/panel.cpp": '#include "workspace/document/document.h"\n'
                                           '#include "workspace/screen_state.h"\n',
            "app/workspace/task/row.h": '#include "../screen_state.h"\n',
        })
        self.assertEqual(check_include_layers.violations(root), [
            "app/workspace/task/panel.cpp:2: includes app/workspace/screen_state.h, above its folder in "
            "app/workspace/",
            "app/workspace/task/row.h:1: includes app/workspace/screen_state.h, above its folder in app/workspace/",
        ])

    def test_a_folder_without_a_place_in_the_order_is_refused(self):
        root = tree({"app/gadgets/gadget.h": "#pragma once\n"})
        with self.assertRaisesRegex(LookupError, "app/gadgets"):
            check_include_layers.violations(root)


class KoreanTexts(unittest.TestCase):
    def translations(self):
        return json.dumps({
            "exact": [{"ko": "닫기", "en": "Close", "zhHans": "关闭", "zhHant": "關閉", "ja": "閉じる"}],
            "catalogueDifferences": [],
            "patterns": [{"pattern": "^([\\s\\S]*?) 실패: ([\\s\\S]*?)\\z", "ko": "{p0} 실패: {p1}",
                          "en": "{p0} failed: {p1}", "zhHans": "", "zhHant": "", "ja": ""}],
        }, ensure_ascii=False)

    def test_reports_literals_without_a_row_and_passes_rows_fragments_and_comments(self):
        source = "\n".join([
            '// "주석" is no text of the app',
            'auto a = QStringLiteral("닫기");',
            'auto b = label + QStringLiteral(" 실패: ") + cause;',
            'auto c = u"없는 "',
            '         u"문구\\n";',
            'auto d = QStringLiteral(R"(원시 문자열)");',
            "/* 여러 줄",
            '   "설명" */ auto e = "plain English";',
            "char f = '\"';",
            'auto g = "따옴표 \\" 안";',
            'auto h = QStringLiteral("%1 실패: %2").arg(label, cause);',
            'auto i = QStringLiteral("%2 실패: %1").arg(label, cause);',
            "constexpr int limit = 10'000; char16_t k = u'x';",
            'auto m = QStringLiteral("숫자 뒤");',
        ])
        root = tree({"app/assets/translations.json": self.translations(), "app/engine/texts.cpp": source})
        self.assertEqual(check_korean_texts.untranslated(root), [
            'app/engine/texts.cpp:4: no translation row for "없는 문구\\n"',
            'app/engine/texts.cpp:6: no translation row for "원시 문자열"',
            'app/engine/texts.cpp:10: no translation row for "따옴표 \\" 안"',
            'app/engine/texts.cpp:12: no translation row for "%2 실패: %1"',
            'app/engine/texts.cpp:14: no translation row for "숫자 뒤"',
        ])


if __name__ == "__main__":
    unittest.main()
