<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>app::PanelView</name>
    <message>
        <location filename="../panel_view.cpp" line="33"/>
        <source>Пиксель в пиксель или по размеру окна</source>
        <translation>Pixel for pixel, or fitted to the window</translation>
    </message>
</context>
<context>
    <name>app::Settings</name>
    <message>
        <location filename="../settings.cpp" line="26"/>
        <source>Сохранённое значение «%1» имеет неверный тип, взято значение по умолчанию</source>
        <translation>The stored value “%1” has the wrong type; the default is used</translation>
    </message>
    <message>
        <location filename="../settings.cpp" line="67"/>
        <source>%1: «%2» не адрес http или https</source>
        <translation>%1: “%2” is not an http or https address</translation>
    </message>
    <message>
        <location filename="../settings.cpp" line="92"/>
        <source>%1, взят %2</source>
        <translation>%1; using %2</translation>
    </message>
</context>
<context>
    <name>app::TForm2</name>
    <message>
        <location filename="../form2.cpp" line="292"/>
        <source>Подготовка места для загрузки на esp32</source>
        <translation>Preparing room for the upload on the esp32</translation>
    </message>
    <message>
        <location filename="../form2.cpp" line="293"/>
        <source>Загрузка на esp32</source>
        <translation>Uploading to the esp32</translation>
    </message>
    <message>
        <location filename="../form2.cpp" line="295"/>
        <source>Команда на отображение картинки на esp32</source>
        <translation>Telling the esp32 to show the picture</translation>
    </message>
    <message>
        <location filename="../form2.cpp" line="296"/>
        <source>FloydSteinberg преобразование</source>
        <translation>Floyd-Steinberg conversion</translation>
    </message>
    <message>
        <location filename="../form2.cpp" line="297"/>
        <source>Разрезаем на 2  (1/2)</source>
        <translation>Splitting in two  (1/2)</translation>
    </message>
    <message>
        <location filename="../form2.cpp" line="298"/>
        <source>Разрезаем на 2  (2/2)</source>
        <translation>Splitting in two  (2/2)</translation>
    </message>
    <message>
        <location filename="../form2.cpp" line="299"/>
        <source>Загрузка фото остановлена</source>
        <translation>Photo download stopped</translation>
    </message>
    <message>
        <location filename="../form2_conversion.cpp" line="27"/>
        <source>Открываем картинку</source>
        <translation>Opening the picture</translation>
    </message>
    <message>
        <location filename="../form2_conversion.cpp" line="42"/>
        <source>Все картинки (%1)</source>
        <translation>All pictures (%1)</translation>
    </message>
    <message>
        <location filename="../form2_conversion.cpp" line="43"/>
        <source>Все файлы (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <location filename="../form2_conversion.cpp" line="201"/>
        <location filename="../form2_feedback.cpp" line="87"/>
        <location filename="../form2_feedback.cpp" line="101"/>
        <source>Остановлено</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <location filename="../form2_conversion.cpp" line="205"/>
        <source>Преобразовано %1</source>
        <translation>Converted %1</translation>
    </message>
    <message>
        <location filename="../form2_conversion.cpp" line="216"/>
        <source>Картинка пропущена: %1</source>
        <translation>Picture passed over: %1</translation>
    </message>
    <message>
        <location filename="../form2_feedback.cpp" line="46"/>
        <source>Не удалось стереть панель</source>
        <translation>Could not erase the panel</translation>
    </message>
    <message>
        <location filename="../form2_feedback.cpp" line="49"/>
        <location filename="../form2_feedback.cpp" line="55"/>
        <source>Не удалось загрузить картинку на панель</source>
        <translation>Could not upload the picture to the panel</translation>
    </message>
    <message>
        <location filename="../form2_feedback.cpp" line="58"/>
        <source>Не удалось показать картинку на панели</source>
        <translation>Could not show the picture on the panel</translation>
    </message>
    <message>
        <location filename="../form2_feedback.cpp" line="89"/>
        <source>Показано на панели %1</source>
        <translation>Shown on the panel %1</translation>
    </message>
    <message>
        <location filename="../form2_feedback.cpp" line="91"/>
        <source>Загружено на панель %1</source>
        <translation>Uploaded to the panel %1</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="59"/>
        <source>Чёрный</source>
        <translation>Black</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="59"/>
        <source>Белый</source>
        <translation>White</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="60"/>
        <source>Жёлтый</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="60"/>
        <source>Красный</source>
        <translation>Red</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="61"/>
        <source>Синий</source>
        <translation>Blue</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="61"/>
        <source>Зелёный</source>
        <translation>Green</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="155"/>
        <source> - viev +</source>
        <translation> - view +</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="156"/>
        <source> - viev +10</source>
        <translation> - view +10</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="157"/>
        <source> - viev +50</source>
        <translation> - view +50</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="158"/>
        <source> - viev -</source>
        <translation> - view -</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="159"/>
        <source>Action5</source>
        <translation>Clear diffusion</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="174"/>
        <source>Открыть из файла</source>
        <translation>Open from file</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="198"/>
        <source>Custom 1</source>
        <translation>Tools</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="211"/>
        <source>Запуск</source>
        <translation>Start</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="219"/>
        <source>60 s</source>
        <translation>60 s</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="221"/>
        <source>Floyd-Steinberg</source>
        <translation>Floyd-Steinberg</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="223"/>
        <source>Dithering Riemersma</source>
        <translation>Dithering Riemersma</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="224"/>
        <source>ч/б</source>
        <translation>b/w</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="225"/>
        <source>2000 журнал 0</source>
        <translation>Ordered threshold</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="226"/>
        <source>2000 журнал 1</source>
        <translation>Random threshold</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="243"/>
        <source>Стереть панель</source>
        <translation>Erase the panel</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="244"/>
        <source>Загрузить кадр на панель</source>
        <translation>Upload the frame to the panel</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="245"/>
        <source>Показать загруженный кадр на панели</source>
        <translation>Show the uploaded frame on the panel</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="261"/>
        <source>Браузер</source>
        <translation>Browser</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="263"/>
        <source>Панель</source>
        <translation>Panel</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="276"/>
        <source>Кратко</source>
        <translation>Brief</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="333"/>
        <source>Обрезать</source>
        <translation>Crop</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="347"/>
        <source>Без белого</source>
        <translation>Without white</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="356"/>
        <source>Сразу загружать</source>
        <translation>Send at once</translation>
    </message>
    <message>
        <location filename="../form2_layout.cpp" line="358"/>
        <source>Show Web</source>
        <translation>Show Web</translation>
    </message>
    <message>
        <location filename="../form2_sources.cpp" line="22"/>
        <source>Загрузка фото уже идёт</source>
        <translation>A photo download is already under way</translation>
    </message>
    <message>
        <location filename="../form2.h" line="59"/>
        <source>Преобразование уже идёт</source>
        <translation>A conversion is already under way</translation>
    </message>
    <message>
        <location filename="../form2_folder.cpp" line="21"/>
        <source>Открыть папку…</source>
        <translation>Open folder…</translation>
    </message>
    <message>
        <location filename="../form2_folder.cpp" line="25"/>
        <source>Порядок папки</source>
        <translation>Folder order</translation>
    </message>
    <message>
        <location filename="../form2_folder.cpp" line="34"/>
        <source>По имени</source>
        <translation>By name</translation>
    </message>
    <message>
        <location filename="../form2_folder.cpp" line="35"/>
        <source>По дате, старые первыми</source>
        <translation>By date, oldest first</translation>
    </message>
    <message>
        <location filename="../form2_folder.cpp" line="36"/>
        <source>Вперемешку, без повторов</source>
        <translation>Shuffled, no repeats</translation>
    </message>
    <message>
        <location filename="../form2_folder.cpp" line="55"/>
        <source>Открыть папку</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <location filename="../form2_folder.cpp" line="98"/>
        <source>В папке «%1» нет картинок</source>
        <translation>The folder “%1” holds no pictures</translation>
    </message>
    <message>
        <location filename="../form2_folder.cpp" line="99"/>
        <source>Папка «%1» недоступна</source>
        <translation>The folder “%1” cannot be read</translation>
    </message>
</context>
</TS>
