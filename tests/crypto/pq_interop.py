"""ML-DSA-65 and X-Wing of Python's `cryptography` (OpenSSL), a second implementation to check
the application's identity keys, signatures and sealed-box key exchange against.

Reads one JSON request per line on stdin, writes one JSON reply per line; bytes are hex.
X-Wing is composed here from ML-KEM-768, X25519, SHAKE256 and SHA3-256 as the X-Wing KEM defines it.
"""
import hashlib
import json
import sys

import cryptography
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives.asymmetric import mldsa, mlkem, x25519
from cryptography.hazmat.primitives import serialization

XWING_LABEL = b"\\.//^\\"


def xwing_keys(seed):
    expanded = hashlib.shake_256(seed).digest(96)
    sk_m = mlkem.MLKEM768PrivateKey.from_seed_bytes(expanded[:64])
    sk_x = x25519.X25519PrivateKey.from_private_bytes(expanded[64:96])
    return sk_m, sk_x


def raw_public(key):
    return key.public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)


def combine(ss_m, ss_x, ct_x, pk_x):
    return hashlib.sha3_256(ss_m + ss_x + ct_x + pk_x + XWING_LABEL).digest()


def handle(req):
    op = req["op"]
    h = lambda name: bytes.fromhex(req[name])
    if op == "about":
        return {"executable": sys.executable, "cryptography": cryptography.__version__}
    if op == "mldsa_public":
        return {"publicKey": raw_public(mldsa.MLDSA65PrivateKey.from_seed_bytes(h("seed")).public_key()).hex()}
    if op == "mldsa_sign":
        return {"signature": mldsa.MLDSA65PrivateKey.from_seed_bytes(h("seed")).sign(h("message")).hex()}
    if op == "mldsa_verify":
        try:
            mldsa.MLDSA65PublicKey.from_public_bytes(h("publicKey")).verify(h("signature"), h("message"))
            return {"ok": True}
        except InvalidSignature:
            return {"ok": False}
    if op == "xwing_public":
        sk_m, sk_x = xwing_keys(h("seed"))
        return {"publicKey": (raw_public(sk_m.public_key()) + raw_public(sk_x.public_key())).hex()}
    if op == "xwing_encapsulate":
        pk = h("publicKey")
        pk_m, pk_x = pk[:1184], pk[1184:]
        ss_m, ct_m = mlkem.MLKEM768PublicKey.from_public_bytes(pk_m).encapsulate()
        ek = x25519.X25519PrivateKey.generate()
        ct_x = raw_public(ek.public_key())
        ss_x = ek.exchange(x25519.X25519PublicKey.from_public_bytes(pk_x))
        return {"cipherText": (ct_m + ct_x).hex(), "sharedSecret": combine(ss_m, ss_x, ct_x, pk_x).hex()}
    if op == "xwing_decapsulate":
        sk_m, sk_x = xwing_keys(h("seed"))
        ct = h("cipherText")
        ct_m, ct_x = ct[:1088], ct[1088:]
        ss_m = sk_m.decapsulate(ct_m)
        ss_x = sk_x.exchange(x25519.X25519PublicKey.from_public_bytes(ct_x))
        return {"sharedSecret": combine(ss_m, ss_x, ct_x, raw_public(sk_x.public_key())).hex()}
    raise ValueError("unknown op " + op)


for line in sys.stdin:
    if line.strip():
        print(json.dumps(handle(json.loads(line))), flush=True)
