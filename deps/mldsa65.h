#pragma once

// ML-DSA-65 (FIPS 204, pure mode with an empty context) over PQClean's
// portable implementation.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZARN_MLDSA65_SEED_BYTES 32
#define ZARN_MLDSA65_PUBLIC_KEY_BYTES 1952
#define ZARN_MLDSA65_SECRET_KEY_BYTES 4032
#define ZARN_MLDSA65_SIGNATURE_BYTES 3309

// The key pair of FIPS 204's ML-DSA.KeyGen_internal for a 32-byte seed, so
// that a key can be kept as its seed and rebuilt exactly. Returns 0.
int zarn_mldsa65_keypair_from_seed(uint8_t *pk, uint8_t *sk, const uint8_t *seed);

// Hedged signature (fresh randomness from libsodium) of the whole message;
// returns 0 and sets *siglen to ZARN_MLDSA65_SIGNATURE_BYTES on success.
int zarn_mldsa65_sign(uint8_t *sig, size_t *siglen, const uint8_t *m, size_t mlen, const uint8_t *sk);

// Returns 0 when the signature over the message is valid for the public key.
int zarn_mldsa65_verify(const uint8_t *sig, size_t siglen, const uint8_t *m, size_t mlen, const uint8_t *pk);

#ifdef __cplusplus
}
#endif
