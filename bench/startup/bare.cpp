// The baseline of the start-up benchmark: a bare Qt program that opens the
// same twelve databases of the installation's database folder with sqlite3
// (each read once, so that it is really open), shows an empty window of the
// main window's size, lets the loop run once and ends.
//   startup_probe_bare DATABASES_DIR
#include <sqlite3.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    QApplication app(argc, argv);
    const std::string dir = std::string(argv[1]) + "/";
    static constexpr std::array<const char*, 12> files{
        "aavso.sdb",    "alcdef.sdb",   "asteroids.sdb", "astrometry.sdb",  "catalogs.sdb",  "doublestars.sdb",
        "families.sdb", "lookups.sdb",  "photometry.sdb", "tmpphotometry.sdb", "searches.sdb", "settings.sdb"};
    std::array<sqlite3*, 12> dbs{};
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (sqlite3_open_v2((dir + files[i]).c_str(), &dbs[i], SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(dbs[i], "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "bare start-up: cannot open %s\n", files[i]);
            return 1;
        }
    }
    QWidget window;
    window.resize(750, 650);
    window.show();
    QTimer::singleShot(0, &app, [&app] {
        QApplication::processEvents();
        app.quit();
    });
    const int rc = app.exec();
    for (sqlite3* db : dbs) sqlite3_close(db);
    return rc;
}
