import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The mobile RandomX profile with its two explanations; only a build that
// offers mobile profiles shows it.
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
        font.bold: true
        text: qsTranslate("MiningPage", "Mobilní profil RandomX")
    }
    ComboBox {
        objectName: "mobileRandomXProfile"
        Layout.fillWidth: true
        Accessible.name: qsTranslate("MiningPage", "Mobilní profil RandomX")
        enabled: !mining.active
        model: [qsTranslate("MiningPage", "Auto"), "Light + JIT", qsTranslate("MiningPage", "Vyvážený · light + JIT"),
            "Fast · full + JIT", "Turbo · full + JIT"]
        currentIndex: mining.mobileProfile
        onActivated: index => mining.mobileProfile = index
    }
    LabelText {
        text: qsTranslate("MiningPage", "Auto: light, nejvýše 2 vlákna a 35 %. Light: nejvýše 35 %. Vyvážený: nejvýše 60 %. Fast: celý dataset, nejvýše 60 %. Turbo: celý dataset s tebou zvoleným limitem. Nižší vlastní limit platí vždy.")
    }
    LabelText {
        text: qsTranslate("MiningPage", "Celý dataset potřebuje přibližně 2080 MiB plus 256 MiB cache, paměť vláken a rezervu systému. Při nedostatku paměti se použije light režim. JIT se zapne jen tam, kde ho zařízení podporuje.")
    }
}
