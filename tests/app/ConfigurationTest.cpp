/*
 * Checks how ReadConfiguration and WriteConfiguration map an INI store onto an rConfiguration.
 * Each case writes raw text or a saved configuration into a temporary folder, reads it back
 * through the fixture and compares the fields. A value that is missing, empty, of another type or
 * under another group falls back to the default folder or to the option being on. A store that
 * cannot be opened is neither read nor written, and both calls return false.
 */
#include "startup/Configuration.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace cw {
namespace {

// The fallback folder given to every read; an OutPath equal to it shows that the stored value was
// ignored.
const QString kDefault = QStringLiteral("/home/u/Desktop/Clipwright/");

// Each test gets fresh file names: QSettings caches files by path within a process.
class ConfigurationStore : public testing::Test {
protected:
    QString Path(const char* name) const { return Dir.filePath(QString::fromUtf8(name)); }

    // Writes the text byte for byte, so each test controls the exact INI syntax, and returns the
    // full path for Read.
    QString WriteRaw(const char* name, const char* text) const {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }

    // Also expects the read to report success, so a failing store has to be tested without this
    // helper.
    rConfiguration Read(const QString& path) const {
        QSettings store(path, QSettings::IniFormat);
        rConfiguration config;
        EXPECT_TRUE(ReadConfiguration(store, kDefault, config));
        return config;
    }

    QTemporaryDir Dir;
};

TEST_F(ConfigurationStore, FirstRunGivesDefaults) {
    rConfiguration config = Read(Path("none.ini"));
    EXPECT_EQ(config.OutPath, kDefault);
    EXPECT_TRUE(config.OpenFolder);
    EXPECT_TRUE(config.MusicPlay);
}

// Only the exact text 0 turns an option off: "00", "0.0", a quoted " 0", "false", "no" and an
// empty value all leave it on.
TEST_F(ConfigurationStore, OnlyZeroSwitchesAnOptionOff) {
    struct Case {
        const char* Line;
        bool On;
    } cases[] = {
        {"0", false}, {"1", true},  {"false", true},  {"no", true},
        {"", true},   {"00", true}, {"\" 0\"", true}, {"0.0", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        QByteArray text = "[Configuration]\nOpenFolder=" + QByteArray(c.Line) +
                          "\nMusicPlay=" + QByteArray(c.Line) + "\n";
        QString path = WriteRaw(QByteArray("options" + QByteArray::number(n++)).data(), text);
        rConfiguration config = Read(path);
        EXPECT_EQ(config.OpenFolder, c.On) << c.Line;
        EXPECT_EQ(config.MusicPlay, c.On) << c.Line;
    }
}

TEST_F(ConfigurationStore, OutPath) {
    EXPECT_EQ(Read(WriteRaw("empty.ini", "[Configuration]\nOutPath=\n")).OutPath, kDefault);
    EXPECT_EQ(Read(WriteRaw("set.ini", "[Configuration]\nOutPath=/srv/out/\n")).OutPath,
              QStringLiteral("/srv/out/"));
    // The value belongs to the group; the same name elsewhere is not it.
    EXPECT_EQ(Read(WriteRaw("general.ini", "[General]\nOutPath=/srv/out/\n")).OutPath, kDefault);
}

TEST_F(ConfigurationStore, ValuesOfAnotherTypeCountAsMissing) {
    // QSettings reads an unquoted comma as a list and the @ByteArray and @Rect forms as
    // non-boolean types, so all three values fall back.
    rConfiguration config = Read(WriteRaw("types.ini", "[Configuration]\n"
                                                       "OutPath=/a, /b\n"
                                                       "OpenFolder=@ByteArray(0)\n"
                                                       "MusicPlay=@Rect(0 0 1 1)\n"));
    EXPECT_EQ(config.OutPath, kDefault);
    EXPECT_TRUE(config.OpenFolder);
    EXPECT_TRUE(config.MusicPlay);
}

TEST_F(ConfigurationStore, UnopenableStoreIsLeftAlone) {
    // A directory where the file should be: the store cannot be read or written.
    QString path = Path("store.ini");
    ASSERT_TRUE(QDir().mkpath(path));
    QSettings store(path, QSettings::IniFormat);
    ASSERT_EQ(store.status(), QSettings::AccessError);

    // Starts from values unlike the defaults, so the test can see that the failed read changed
    // none of them.
    rConfiguration config{QStringLiteral("untouched"), false, true};
    EXPECT_FALSE(ReadConfiguration(store, kDefault, config));
    EXPECT_EQ(config.OutPath, QStringLiteral("untouched"));
    EXPECT_FALSE(config.OpenFolder);
    EXPECT_TRUE(config.MusicPlay);

    EXPECT_FALSE(WriteConfiguration(store, {QStringLiteral("/x/"), true, true}));
    // The directory in place of the file stays empty, so the failed write created nothing in it.
    EXPECT_TRUE(QDir(path).isEmpty());
}

TEST_F(ConfigurationStore, WritesStrings) {
    QString path = Path("written.ini");
    {
        QSettings store(path, QSettings::IniFormat);
        ASSERT_TRUE(WriteConfiguration(store, {QStringLiteral("/srv/my out/"), false, true}));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("[Configuration]\n")) << text.constData();
    EXPECT_TRUE(text.contains("OutPath=/srv/my out/\n")) << text.constData();
    // Booleans are saved as 0 and 1, the forms the read takes as off and on.
    EXPECT_TRUE(text.contains("OpenFolder=0\n")) << text.constData();
    EXPECT_TRUE(text.contains("MusicPlay=1\n")) << text.constData();

    // An empty folder (after a refused CD-ROM folder) is saved as such and read back as
    // the default.
    {
        QSettings store(path, QSettings::IniFormat);
        ASSERT_TRUE(WriteConfiguration(store, {QString(), true, false}));
    }
    rConfiguration config = Read(path);
    EXPECT_EQ(config.OutPath, kDefault);
    EXPECT_TRUE(config.OpenFolder);
    EXPECT_FALSE(config.MusicPlay);
}

} // namespace
} // namespace cw
