/*
 * Times statements straight through the sqlite3 C API, for comparison with the same statements
 * sent through the host. Reads jobs from stdin and prints one line per job:
 *   "<name> <median us> <rows> <mean us>"
 *
 * Job format, one item per line:
 *   job <name> <repetitions> <parameter count>
 *   <SQL on one line>
 *   one line per parameter: "t<UTF-8 text as hex>", "i<integer>", "n" (null) or "x<hex bytes>"
 * A name starting with "tx:" runs the statement list that follows inside BEGIN/COMMIT: its SQL
 * line is a count of statements, each given as "<parameter count>", SQL, parameters. A name
 * starting with "seq:" runs such a list one statement after another, without a transaction.
 *
 * Each statement is prepared once per job, before its runs are timed, and each run binds, steps and
 * resets it: the host keeps its statements prepared between commands too, and a floor that paid for
 * a fresh preparation every run would be slower than SQLite alone can be. Each value is read as its
 * storage class (an INTEGER as a 64-bit integer, not converted to text), as the host reads it.
 */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define MAX_STMTS 16
#define MAX_PARAMS 64
#define LINE 65536

typedef struct {
  char kind;
  long long num;
  unsigned char *bytes;
  int len;
} Param;

typedef struct {
  char *sql;
  int nparams;
  Param params[MAX_PARAMS];
  sqlite3_stmt *prepared;
} Stmt;

static char line[LINE];

static char *read_line(void) {
  if (!fgets(line, sizeof line, stdin)) return NULL;
  size_t n = strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
  return strdup(line);
}

static void read_param(Param *p) {
  char *s = read_line();
  p->kind = s[0];
  if (p->kind == 'i') p->num = atoll(s + 1);
  if (p->kind == 'x' || p->kind == 't') {
    p->len = (int)strlen(s + 1) / 2;
    p->bytes = malloc(p->len + 1);
    for (int i = 0; i < p->len; i++) sscanf(s + 1 + 2 * i, "%2hhx", &p->bytes[i]);
    p->bytes[p->len] = 0;
  }
  free(s);
}

static double now_us(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

static int prepare(sqlite3 *db, Stmt *st) {
  if (sqlite3_prepare_v3(db, st->sql, -1, SQLITE_PREPARE_PERSISTENT, &st->prepared, NULL) !=
      SQLITE_OK) {
    fprintf(stderr, "prepare: %s\n%s\n", sqlite3_errmsg(db), st->sql);
    return 1;
  }
  return 0;
}

static int run(sqlite3 *db, Stmt *st, long *rows) {
  sqlite3_stmt *s = st->prepared;
  for (int i = 0; i < st->nparams; i++) {
    Param *p = &st->params[i];
    if (p->kind == 't') sqlite3_bind_text(s, i + 1, (const char *)p->bytes, p->len, SQLITE_STATIC);
    if (p->kind == 'i') sqlite3_bind_int64(s, i + 1, p->num);
    if (p->kind == 'n') sqlite3_bind_null(s, i + 1);
    if (p->kind == 'x') sqlite3_bind_blob(s, i + 1, p->bytes, p->len, SQLITE_STATIC);
  }
  int rc;
  const int columns = sqlite3_column_count(s);
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    /* Read every column, as a caller that uses the rows would. */
    for (int c = 0; c < columns; c++) {
      switch (sqlite3_column_type(s, c)) {
        case SQLITE_INTEGER: (void)sqlite3_column_int64(s, c); break;
        case SQLITE_FLOAT: (void)sqlite3_column_double(s, c); break;
        case SQLITE_BLOB: (void)sqlite3_column_blob(s, c); (void)sqlite3_column_bytes(s, c); break;
        case SQLITE_TEXT: (void)sqlite3_column_text(s, c); (void)sqlite3_column_bytes(s, c); break;
        default: break;
      }
    }
    (*rows)++;
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  if (rc != SQLITE_DONE) {
    fprintf(stderr, "step: %s\n", sqlite3_errmsg(db));
    return 1;
  }
  return 0;
}

static int cmp(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : x > y;
}

static void read_stmt(Stmt *st, int nparams) {
  st->sql = read_line();
  st->nparams = nparams;
  for (int i = 0; i < nparams; i++) read_param(&st->params[i]);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <database file>\n", argv[0]);
    return 2;
  }
  sqlite3 *db;
  if (sqlite3_open(argv[1], &db) != SQLITE_OK) return 1;
  sqlite3_exec(db, "PRAGMA foreign_keys = ON", NULL, NULL, NULL);
  char *head;
  while ((head = read_line()) != NULL) {
    char name[256];
    int reps, nparams;
    if (sscanf(head, "job %255s %d %d", name, &reps, &nparams) != 3) return 2;
    free(head);
    int is_tx = strncmp(name, "tx:", 3) == 0;
    int is_list = is_tx || strncmp(name, "seq:", 4) == 0;
    Stmt stmts[MAX_STMTS];
    int nstmts = 1;
    if (is_list) {
      char *count = read_line();
      nstmts = atoi(count);
      free(count);
      for (int i = 0; i < nstmts; i++) {
        char *np = read_line();
        int k = atoi(np);
        free(np);
        read_stmt(&stmts[i], k);
      }
    } else {
      read_stmt(&stmts[0], nparams);
    }
    for (int i = 0; i < nstmts; i++)
      if (prepare(db, &stmts[i])) return 1;
    double *times = malloc(sizeof(double) * reps);
    long rows = 0;
    for (int r = 0; r < reps; r++) {
      long got = 0;
      double t0 = now_us();
      if (is_tx) sqlite3_exec(db, "BEGIN", NULL, NULL, NULL);
      for (int i = 0; i < nstmts; i++)
        if (run(db, &stmts[i], &got)) return 1;
      if (is_tx) sqlite3_exec(db, "COMMIT", NULL, NULL, NULL);
      times[r] = now_us() - t0;
      rows = got;
    }
    double sum = 0;
    for (int r = 0; r < reps; r++) sum += times[r];
    qsort(times, reps, sizeof(double), cmp);
    printf("%s %.1f %ld %.1f\n", name, times[reps / 2], rows, sum / reps);
    fflush(stdout);
    free(times);
    for (int i = 0; i < nstmts; i++) sqlite3_finalize(stmts[i].prepared);
  }
  sqlite3_close(db);
  return 0;
}
