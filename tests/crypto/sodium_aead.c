/* XChaCha20-Poly1305 of libsodium, a second implementation to check envelopes against.
 *   sodium_aead seal KEYHEX NONCEHEX AADHEX   < plaintext  > ciphertext||tag
 *   sodium_aead open KEYHEX NONCEHEX AADHEX   < ciphertext||tag > plaintext (exit 2 if it fails)
 *   sodium_aead bench BYTES ROUNDS            prints {"sealMs":..,"openMs":..} per round (best of ROUNDS)
 */
#include <sodium.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Apart from bench, which makes its own random data, a run decodes the hex arguments, reads all of
   standard input into memory and makes one libsodium call, writing output only if that succeeds.
   Bad arguments give status 1, failed authentication 2. The read buffer doubles when full, from
   65536 to 131072 bytes and so on; the caller owns it, and null means memory ran out. */
static unsigned char *read_all(FILE *f, size_t *len) {
  size_t cap = 1 << 16, n = 0;
  unsigned char *buf = malloc(cap);
  size_t got;
  while (buf && (got = fread(buf + n, 1, cap - n, f)) > 0) {
    n += got;
    if (n == cap) {
      cap *= 2;
      buf = realloc(buf, cap);
    }
  }
  *len = n;
  return buf;
}

/* Fails if the bytes would not fit in max. A short string still succeeds, so callers compare len
   themselves. */
static int from_hex(const char *hex, unsigned char *out, size_t max, size_t *len) {
  return sodium_hex2bin(out, max, hex, strlen(hex), NULL, len, NULL);
}

/* Only differences between two readings mean anything; the monotonic clock is not moved by changes
   to the system time. */
static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/* Keeps the fastest round of each direction, which sheds delays caused by other work on the
   machine. */
static int bench(size_t bytes, int rounds) {
  unsigned char key[32], nonce[24];
  randombytes_buf(key, sizeof key);
  randombytes_buf(nonce, sizeof nonce);
  unsigned char *pt = malloc(bytes), *ct = malloc(bytes + 16), *back = malloc(bytes);
  randombytes_buf(pt, bytes);
  /* The calls pass a length of 5, leaving out the terminating zero. */
  const unsigned char aad[] = "bench";
  double best_seal = 1e300, best_open = 1e300;
  for (int r = 0; r < rounds; r++) {
    unsigned long long ctlen, ptlen;
    double t0 = now_ms();
    crypto_aead_xchacha20poly1305_ietf_encrypt(ct, &ctlen, pt, bytes, aad, 5, NULL, nonce, key);
    double t1 = now_ms();
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(back, &ptlen, NULL, ct, ctlen, aad, 5, nonce, key) != 0) return 2;
    double t2 = now_ms();
    if (t1 - t0 < best_seal) best_seal = t1 - t0;
    if (t2 - t1 < best_open) best_open = t2 - t1;
  }
  printf("{\"sealMs\":%.3f,\"openMs\":%.3f}\n", best_seal, best_open);
  return 0;
}

int main(int argc, char **argv) {
  /* Must precede any other libsodium call; a positive result only means it was already
     initialised. */
  if (sodium_init() < 0) return 1;
  if (argc == 4 && strcmp(argv[1], "bench") == 0) return bench(strtoul(argv[2], NULL, 10), atoi(argv[3]));
  if (argc != 5) {
    fprintf(stderr, "usage: sodium_aead seal|open KEYHEX NONCEHEX AADHEX\n");
    return 1;
  }
  unsigned char key[32], nonce[24], aad[4096];
  size_t keylen, noncelen, aadlen, inlen;
  /* 62 hex digits decode without error to 31 bytes, so the length is checked too. */
  if (from_hex(argv[2], key, sizeof key, &keylen) != 0 || keylen != 32) return 1;
  if (from_hex(argv[3], nonce, sizeof nonce, &noncelen) != 0 || noncelen != 24) return 1;
  if (from_hex(argv[4], aad, sizeof aad, &aadlen) != 0) return 1;
  unsigned char *in = read_all(stdin, &inlen);
  if (!in) return 1;
  /* Sealing adds a 16-byte tag and opening removes it, so this fits both: 5 bytes seal to 21. */
  unsigned char *out = malloc(inlen + 16);
  unsigned long long outlen;
  if (strcmp(argv[1], "seal") == 0) {
    crypto_aead_xchacha20poly1305_ietf_encrypt(out, &outlen, in, inlen, aad, aadlen, NULL, nonce, key);
  } else if (strcmp(argv[1], "open") == 0) {
    /* Input shorter than the tag fails here as well. */
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(out, &outlen, NULL, in, inlen, aad, aadlen, nonce, key) != 0) {
      fprintf(stderr, "open failed\n");
      return 2;
    }
  } else {
    return 1;
  }
  fwrite(out, 1, outlen, stdout);
  return 0;
}
