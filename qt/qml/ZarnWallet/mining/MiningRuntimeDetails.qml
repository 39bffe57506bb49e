import QtQuick
import QtQuick.Layouts

// What the miner actually runs with on a device that reports its state: the
// RandomX mode, the thermal status and the safety texts.
ColumnLayout {
    id: root

    spacing: 9

    component LabelText: Text {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: "#44362c"
        font.pixelSize: 15
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    LabelText {
        visible: mining.algorithm === 2 && mining.memoryMode !== ""
        text: qsTranslate("MiningPage", "Skutečný režim: %1 · %2 · %3 vláken · limit %4 %")
            .arg(mining.memoryMode)
            .arg(mining.jitActive ? "JIT" : qsTranslate("MiningPage", "interpret"))
            .arg(mining.effectiveThreads)
            .arg(mining.effectiveDuty)
    }
    LabelText {
        text: mining.thermalStatus < 0 ? qsTranslate("MiningPage", "Teplotní stav zařízení není dostupný.")
                                       : qsTranslate("MiningPage", "Teplotní stav Android: %1 / 6").arg(mining.thermalStatus)
    }
    LabelText {
        visible: mining.safetyDetail !== ""
        text: mining.safetyDetail.split("\n").map(line => qsTranslate("Runtime", line)).join("\n")
    }
}
