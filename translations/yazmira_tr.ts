<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr_TR">
<context>
    <name>Dialogs</name>
    <message>
        <source>Confirm</source>
        <translation>Onay</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <source>Cannot open %1</source>
        <translation>%1 açılamıyor</translation>
    </message>
    <message>
        <source>Failed to Save Stream</source>
        <translation>Akış kaydedilemedi</translation>
    </message>
    <message>
        <source>Printing failed</source>
        <translation>Yazdırma başarısız oldu</translation>
    </message>
    <message>
        <source>Cannot create file %1</source>
        <translation>Dosya oluşturulamıyor: %1</translation>
    </message>
    <message>
        <source>Cannot create file %1: %2</source>
        <translation>Dosya oluşturulamıyor: %1: %2</translation>
    </message>
    <message>
        <source>Cannot open file %1: it is larger than %2 MB</source>
        <translation>Dosya açılamıyor: %1: boyutu %2 MB&apos;tan büyük</translation>
    </message>
    <message>
        <source>Cannot open file %1</source>
        <translation>Dosya açılamıyor: %1</translation>
    </message>
    <message>
        <source>Failed to Load Stream</source>
        <translation>Akış yüklenemedi</translation>
    </message>
    <message>
        <source>Stream write error</source>
        <translation>Akışa yazma hatası</translation>
    </message>
    <message>
        <source>Stream read error</source>
        <translation>Akıştan okuma hatası</translation>
    </message>
    <message>
        <source>Cannot start the encryption library</source>
        <translation>Şifreleme kitaplığı başlatılamıyor</translation>
    </message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Drive</source>
        <translation>Sürücü</translation>
    </message>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>Klasör</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <comment>All other platforms</comment>
        <translation>Kısayol</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Bilinmeyen</translation>
    </message>
</context>
<context>
    <name>QColorDialog</name>
    <message>
        <source>Select Color</source>
        <translation>Renk Seç</translation>
    </message>
    <message>
        <source>&amp;Val:</source>
        <translation>De&amp;ğer:</translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <source>Save As</source>
        <translation>Farklı Kaydet</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 zaten var.
Değiştirmek istiyor musunuz?</translation>
    </message>
</context>
<context>
    <name>QFontDatabase</name>
    <message>
        <source>Bengali</source>
        <translation>Bengal</translation>
    </message>
    <message>
        <source>Gujarati</source>
        <translation>Gücerat</translation>
    </message>
    <message>
        <source>Khmer</source>
        <translation>Kmer</translation>
    </message>
    <message>
        <source>Myanmar</source>
        <translation>Burma</translation>
    </message>
    <message>
        <source>Sinhala</source>
        <translation>Seylan</translation>
    </message>
</context>
<context>
    <name>QFontDialog</name>
    <message>
        <source>Stri&amp;keout</source>
        <translation>Üs&amp;tü çizili</translation>
    </message>
</context>
</TS>
