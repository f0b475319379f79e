/* wexo-bench-sqlite-floor [DIR]
 * What a command costs with nothing but SQLite linked: without DIR the
 * program only starts and ends (the floor of `wexo-cli --help`); with DIR it
 * opens DIR's database as wexo-cli does (write-ahead log, every commit
 * flushed, no checkpoint at close) and inserts one task row in a
 * transaction (the floor of `wexo-cli add`). */
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        puts("sqlite floor");
        return 0;
    }
    char path[4096];
    snprintf(path, sizeof path, "%s/wexo.utf8.db", argv[1]);
    sqlite3* db = NULL;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, NULL) !=
        SQLITE_OK) {
        fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, NULL);
    const char* sql =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; BEGIN IMMEDIATE;"
        "INSERT INTO task (id, title, attribute, all_day, status_log, repeat_no) VALUES "
        "(hex(randomblob(12)), 'benchmark-task', 'next', 1, 'ADD', '');"
        "COMMIT;";
    char* error = NULL;
    if (sqlite3_exec(db, sql, NULL, NULL, &error) != SQLITE_OK) {
        fprintf(stderr, "%s\n", error);
        return 1;
    }
    sqlite3_close(db);
    return 0;
}
