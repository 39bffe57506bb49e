// The randomness PQClean leaves to the application: signing draws its hedge
// from here. A signature must never be made without sound randomness, so a
// libsodium that cannot start stops the program instead of returning.
// (PQClean's randombytes.h is not included: its macro `randombytes` would
// rename libsodium's function of that name.)

#include <sodium.h>
#include <stdint.h>
#include <stdlib.h>

int PQCLEAN_randombytes(uint8_t *output, size_t n);

int PQCLEAN_randombytes(uint8_t *output, size_t n)
{
    if (sodium_init() < 0)
        abort();
    randombytes_buf(output, n);
    return 0;
}
