// The recorder against a real sound server: a private PulseAudio with a
// null sink whose monitor is remapped into a microphone (Qt skips monitor
// sources), fed with a tone while the recorder runs.
#include "services/voice/voicemedia.h"
#include "services/voice/wallet.h"
#include "soundserver.h"
#include "wallet/mp3frames.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

class TstVoiceRecorderPulse : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void recordsAcceptedClip();
    void stoppedAtOnceThenRecords();
    void stopsAtLimit();
    void receivedClipShowsItsPlayback();

private:
    QTemporaryDir scratch;
    QTemporaryDir temporary;
    QProcess server;
    QProcess tone;
};

namespace {

// Seconds of a 440 Hz tone, 16-bit mono at 44100 Hz.
QByteArray toneWave(int seconds = 1)
{
    const int rate = 44100;
    QByteArray samples;
    for (int i = 0; i < rate * seconds; ++i) {
        const qint16 value = qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
        samples.append(char(value & 0xFF));
        samples.append(char((value >> 8) & 0xFF));
    }
    const auto le32 = [](quint32 v) {
        QByteArray bytes(4, '\0');
        qToLittleEndian(v, bytes.data());
        return bytes;
    };
    const auto le16 = [](quint16 v) {
        QByteArray bytes(2, '\0');
        qToLittleEndian(v, bytes.data());
        return bytes;
    };
    return "RIFF" + le32(36 + quint32(samples.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate)
        + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(quint32(samples.size())) + samples;
}

} // namespace

void TstVoiceRecorderPulse::initTestCase()
{
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const QString pulseaudio = QStandardPaths::findExecutable(u"pulseaudio"_s);
    if (pulseaudio.isEmpty())
        QSKIP("pulseaudio is not installed");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QVERIFY(!runtime.isEmpty());
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString config = scratch.filePath(u"pa.conf"_s);
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("load-module module-native-protocol-unix\n"
               "load-module module-null-sink sink_name=nullsink\n"
               "load-module module-remap-source master=nullsink.monitor source_name=mic\n"
               "set-default-sink nullsink\n"
               "set-default-source mic\n");
    file.close();

    server.setProgram(pulseaudio);
    server.setArguments(zarn_test::soundServerArguments(config));
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start();
    QVERIFY(server.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime + u"/pulse/native"_s), 15000);
}

void TstVoiceRecorderPulse::cleanupTestCase()
{
    for (QProcess *process : { &tone, &server }) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(3000))
            process->kill();
        process->waitForFinished(1000);
    }
}

void TstVoiceRecorderPulse::recordsAcceptedClip()
{
    QTRY_VERIFY_WITH_TIMEOUT(!QMediaDevices::defaultAudioInput().isNull(), 10000);
    Wallet wallet;
    wallet.startVoice();
    QCOMPARE(wallet.audioError(), QString());
    QVERIFY(wallet.recording());

    const QString wave = scratch.filePath(u"tone.wav"_s);
    QFile waveFile(wave);
    QVERIFY(waveFile.open(QIODevice::WriteOnly));
    waveFile.write(toneWave());
    waveFile.close();
    tone.start(QStandardPaths::findExecutable(u"paplay"_s), { wave });
    // The FFmpeg recorder opens its PulseAudio stream asynchronously, on a
    // busy machine seconds after the start; stopped before its first frame
    // the clip is rightly empty and refused. Its own clock says when it has
    // a second of sound.
    QTRY_VERIFY_WITH_TIMEOUT(wallet.recordedMs() >= 1000, 60000);
    wallet.stopVoice();
    QTRY_VERIFY_WITH_TIMEOUT(!wallet.recording(), 15000);
    QCOMPARE(wallet.audioError(), QString());
    QVERIFY(wallet.audioReady());
    const QString format = wallet.voiceFormat();
    QVERIFY2(format == u"ogg"_s || format == u"m4a"_s, qPrintable(format));
    const QByteArray clip = wallet.voiceData();
    QVERIFY(zarn_voice::validMedia(clip, format));
}

// A stop in the same moment as the start, before the recorder took a
// single sample, ends with the empty clip refused; the next recording of
// the same wallet gets its sound.
void TstVoiceRecorderPulse::stoppedAtOnceThenRecords()
{
    QTRY_VERIFY_WITH_TIMEOUT(!QMediaDevices::defaultAudioInput().isNull(), 10000);
    Wallet wallet;
    wallet.startVoice();
    QVERIFY(wallet.recording());
    wallet.stopVoice();
    QTRY_VERIFY_WITH_TIMEOUT(!wallet.recording(), 30000);
    QVERIFY(!wallet.audioReady());
    QCOMPARE(wallet.audioError(), u"Nahrávka je prázdná nebo překročila velikostní limit."_s);

    wallet.startVoice();
    QCOMPARE(wallet.audioError(), QString());
    QVERIFY(wallet.recording());
    QTRY_VERIFY_WITH_TIMEOUT(wallet.recordedMs() >= 1000, 60000);
    wallet.stopVoice();
    QTRY_VERIFY_WITH_TIMEOUT(!wallet.recording(), 30000);
    QCOMPARE(wallet.audioError(), QString());
    QVERIFY(wallet.audioReady());
    QVERIFY2(wallet.clipDurationMs() >= 1000, qPrintable(QString::number(wallet.clipDurationMs())));
    QVERIFY(zarn_voice::validMedia(wallet.voiceData(), wallet.voiceFormat()));
}

// A recording that reaches its limit stops by itself and says so; while it
// runs, its time and the microphone's level are shown.
void TstVoiceRecorderPulse::stopsAtLimit()
{
    QTRY_VERIFY_WITH_TIMEOUT(!QMediaDevices::defaultAudioInput().isNull(), 10000);
    Wallet wallet;
    wallet.setRecordingLimit(5000);
    int longest = 0;
    double loudest = 0;
    connect(&wallet, &Wallet::meterChanged, this, [&] {
        longest = std::max(longest, wallet.recordedMs());
        loudest = std::max(loudest, wallet.level());
    });

    const QString wave = scratch.filePath(u"long-tone.wav"_s);
    QFile waveFile(wave);
    QVERIFY(waveFile.open(QIODevice::WriteOnly));
    waveFile.write(toneWave(8));
    waveFile.close();
    tone.waitForFinished(15000); // the tone of the test before
    tone.start(QStandardPaths::findExecutable(u"paplay"_s), { wave });
    QVERIFY(tone.waitForStarted());
    wallet.startVoice();
    QCOMPARE(wallet.audioError(), QString());
    QVERIFY(wallet.recording());

    // Never stopped by the test.
    QTRY_VERIFY_WITH_TIMEOUT(!wallet.recording(), 30000);
    QCOMPARE(wallet.audioError(), QString());
    QVERIFY(wallet.audioReady());
    QCOMPARE(wallet.audioStatus(), u"Nahrávání se zastavilo: nahrávka dosáhla nejvyšší délky 30 sekund."_s);
    QVERIFY2(wallet.clipDurationMs() > 0 && wallet.clipDurationMs() <= 5000,
             qPrintable(QString::number(wallet.clipDurationMs())));
    QCOMPARE(wallet.clipName(), QString());
    QVERIFY2(longest > 0, qPrintable(QString::number(longest)));
    QVERIFY2(loudest > 0.05, qPrintable(QString::number(loudest)));
    QCOMPARE(wallet.level(), 0.0);

    wallet.clearVoice();
    QCOMPARE(wallet.audioStatus(), QString());
    QCOMPARE(wallet.recordedMs(), 0);
    QCOMPARE(wallet.clipDurationMs(), 0);
}

// A received payment's clip says that it plays, how long it is and how far
// it has played, and stops on request.
void TstVoiceRecorderPulse::receivedClipShowsItsPlayback()
{
    QTRY_VERIFY_WITH_TIMEOUT(!QMediaDevices::defaultAudioOutput().isNull(), 10000);
    Wallet wallet;
    int furthest = 0;
    connect(&wallet, &Wallet::meterChanged, this, [&] { furthest = std::max(furthest, wallet.playedMs()); });
    const QByteArray clip = mp3frames::frames(200); // about five seconds of silence
    QVERIFY(zarn_voice::validMedia(clip, u"mp3"_s));
    wallet.playReceivedVoice(clip, u"mp3"_s);
    QTRY_VERIFY_WITH_TIMEOUT(wallet.receivedPlaying(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(wallet.playLengthMs() > 4000 && wallet.playLengthMs() <= 6000, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(furthest > 0, 15000);
    QVERIFY(wallet.playedMs() <= wallet.playLengthMs());

    wallet.stopPlayback();
    QTRY_VERIFY_WITH_TIMEOUT(!wallet.receivedPlaying(), 15000);
    QVERIFY(!wallet.playing());
}

QTEST_MAIN(TstVoiceRecorderPulse)
#include "tst_voicerecorderpulse.moc"
