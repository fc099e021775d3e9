#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// The strong protected form: the document's RTF encrypted with a key derived
// from the password (Argon2id), in XChaCha20-Poly1305 secretstream chunks.
// Layout (integers little-endian): magic 89 4B 50 5A 0D 0A 1A 0A, version 02,
// KDF 01 (Argon2id v1.3), opslimit u32, memlimit u32 in KiB, 16-byte salt,
// 24-byte stream header; then chunks of 64 KiB of plaintext each with its
// 17-byte tag, the last one shorter (possibly empty) and tagged FINAL. The
// first chunk authenticates the whole header. The password is not stored.
namespace strong {

struct KdfParams {
    quint32 opslimit;
    quint32 memlimitKiB;
};

// libsodium's MODERATE: about half a second here.
inline constexpr KdfParams kDefaultKdf { 3, 256 * 1024 };
inline constexpr qsizetype kMagicSize = 8;
inline constexpr qsizetype kHeaderSize = 58;

// Whether `head` (the file's first bytes) starts a strong file.
bool IsStrong(const QByteArray& head);

// Encrypts `payload` under `password` into `out`. Throws on a write failure.
void Write(QIODevice& out, const QByteArray& payload, const QString& password,
    KdfParams kdf = kDefaultKdf);

enum class Result {
    Ok,
    Refused, // wrong password, or the file was changed, cut or extended
    Unsupported // not a version or KDF this program reads, or bounds exceeded
};

// Decrypts a whole strong file. On anything but Ok, `payload` is left empty.
Result Read(const QByteArray& file, const QString& password, QByteArray* payload);

// Whether this program reads the file's version and KDF parameters, before
// any password is asked for: Unsupported, or Ok (damage shows when reading).
Result CheckHeader(const QByteArray& file);

// The parameters documents are saved with; tests make them small.
KdfParams SaveKdf();
void SetSaveKdf(KdfParams kdf);

// Overwrites the bytes (plaintext that must not linger in freed memory).
void Wipe(QByteArray& bytes);
// The same for text, which is left empty.
void Wipe(QString& text);

// Wipes a buffer when it goes out of scope, however the scope is left.
struct Wiped {
    QByteArray& bytes;
    ~Wiped() { Wipe(bytes); }
};

} // namespace strong
