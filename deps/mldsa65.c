#include "mldsa65.h"

// Only libsodium's utilities: the rest of sodium.h clashes with PQClean's
// macros (randombytes, and parameters with one-letter names such as K).
#include <sodium/utils.h>

#include "fips202.h"
#include "packing.h"
#include "params.h"
#include "polyvec.h"
#include "sign.h"

#include <string.h>

_Static_assert(ZARN_MLDSA65_PUBLIC_KEY_BYTES == PQCLEAN_MLDSA65_CLEAN_CRYPTO_PUBLICKEYBYTES, "public key size");
_Static_assert(ZARN_MLDSA65_SECRET_KEY_BYTES == PQCLEAN_MLDSA65_CLEAN_CRYPTO_SECRETKEYBYTES, "secret key size");
_Static_assert(ZARN_MLDSA65_SIGNATURE_BYTES == PQCLEAN_MLDSA65_CLEAN_CRYPTO_BYTES, "signature size");
_Static_assert(ZARN_MLDSA65_SEED_BYTES == SEEDBYTES, "seed size");

// PQClean's own key generation draws its seed from randombytes and forgets
// it; this one takes the seed and follows the same steps (FIPS 204,
// Algorithm 6), wiping the secret intermediates.
int zarn_mldsa65_keypair_from_seed(uint8_t *pk, uint8_t *sk, const uint8_t *seed)
{
    uint8_t seedbuf[2 * SEEDBYTES + CRHBYTES];
    uint8_t tr[TRBYTES];
    polyvecl mat[K];
    polyvecl s1, s1hat;
    polyveck s2, t1, t0;

    memcpy(seedbuf, seed, SEEDBYTES);
    seedbuf[SEEDBYTES + 0] = K;
    seedbuf[SEEDBYTES + 1] = L;
    shake256(seedbuf, 2 * SEEDBYTES + CRHBYTES, seedbuf, SEEDBYTES + 2);
    const uint8_t *rho = seedbuf;
    const uint8_t *rhoprime = rho + SEEDBYTES;
    const uint8_t *key = rhoprime + CRHBYTES;

    PQCLEAN_MLDSA65_CLEAN_polyvec_matrix_expand(mat, rho);
    PQCLEAN_MLDSA65_CLEAN_polyvecl_uniform_eta(&s1, rhoprime, 0);
    PQCLEAN_MLDSA65_CLEAN_polyveck_uniform_eta(&s2, rhoprime, L);

    s1hat = s1;
    PQCLEAN_MLDSA65_CLEAN_polyvecl_ntt(&s1hat);
    PQCLEAN_MLDSA65_CLEAN_polyvec_matrix_pointwise_montgomery(&t1, mat, &s1hat);
    PQCLEAN_MLDSA65_CLEAN_polyveck_reduce(&t1);
    PQCLEAN_MLDSA65_CLEAN_polyveck_invntt_tomont(&t1);
    PQCLEAN_MLDSA65_CLEAN_polyveck_add(&t1, &t1, &s2);

    PQCLEAN_MLDSA65_CLEAN_polyveck_caddq(&t1);
    PQCLEAN_MLDSA65_CLEAN_polyveck_power2round(&t1, &t0, &t1);
    PQCLEAN_MLDSA65_CLEAN_pack_pk(pk, rho, &t1);

    shake256(tr, TRBYTES, pk, PQCLEAN_MLDSA65_CLEAN_CRYPTO_PUBLICKEYBYTES);
    PQCLEAN_MLDSA65_CLEAN_pack_sk(sk, rho, tr, key, &t0, &s1, &s2);

    sodium_memzero(seedbuf, sizeof seedbuf);
    sodium_memzero(&s1, sizeof s1);
    sodium_memzero(&s1hat, sizeof s1hat);
    sodium_memzero(&s2, sizeof s2);
    sodium_memzero(&t0, sizeof t0);
    return 0;
}

// The empty context string of pure ML-DSA, handed over as a valid pointer.
static const uint8_t noContext[1] = {0};

int zarn_mldsa65_sign(uint8_t *sig, size_t *siglen, const uint8_t *m, size_t mlen, const uint8_t *sk)
{
    return PQCLEAN_MLDSA65_CLEAN_crypto_sign_signature_ctx(sig, siglen, m, mlen, noContext, 0, sk);
}

int zarn_mldsa65_verify(const uint8_t *sig, size_t siglen, const uint8_t *m, size_t mlen, const uint8_t *pk)
{
    return PQCLEAN_MLDSA65_CLEAN_crypto_sign_verify_ctx(sig, siglen, m, mlen, noContext, 0, pk);
}
