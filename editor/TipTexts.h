/*
 * Supplies hover tips as compile-time pairs of string literals, one English and one Spanish, and
 * turns either into a juce::String on request. Single controls have a named constant each; groups
 * of rows or knobs share an array, where the position alone says which control a text belongs to.
 * The constants are inline, so every source file that includes them shares one copy, and they need
 * no start-up code or clean-up. The numbers and labels inside the texts are typed by hand, so a
 * change to a control's range, order or wording has to be repeated here in both languages.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The hover tips of the editor in English and Spanish. The texts are UTF-8 (the Spanish ones
// carry accents), so they become juce::Strings through String::fromUTF8, never the plain char
// constructor, which would take them for ASCII.
struct TipText
{
    // Comes first because the constants are filled by position: the first literal is taken as
    // English, the second as Spanish. Swapping two literals still compiles and shows the wrong
    // language. The pointer refers to a literal, which lives as long as the program, so nothing
    // owns or frees it.
    const char* english;
    // Must hold UTF-8 bytes, so the source has to be saved and compiled as UTF-8. An accented
    // letter such as é takes two bytes, C3 A9, which have to be decoded together to give one
    // character.
    const char* spanish;

    // Reads up to the terminating null and builds a new String on each call. The struct keeps
    // plain pointers because a juce::String allocates its text at run time and could not be part
    // of a constexpr constant.
    juce::String englishText() const { return juce::String::fromUTF8 (english); }
    // Decodes the same way as the English text, so accents could be used there too without a
    // change to the code.
    juce::String spanishText() const { return juce::String::fromUTF8 (spanish); }
};

// One constant per control, named after the editor member it belongs to; the editor registers
// them with BrakkaTooltips, which registers `language` on its own switch first.
namespace tipTexts
{
// The language switch itself.
inline constexpr TipText language {
    "Language of these hover tips: English / Spanish",
    "Idioma de estos textos de ayuda: inglés / español"
};

// Header: program list, navigation and the DAC switch.
inline constexpr TipText presetBox {
    "Factory sounds, grouped by family. Also selectable from your DAW's program list or with MIDI program change.",
    "Sonidos de fábrica, agrupados por familia. También se eligen desde la lista de programas del DAW o con program change MIDI."
};

// Says "sound" and not "program" or "preset", the word the other header tips use as well. Together
// with the next constant it forms a pair, so reword both at once.
inline constexpr TipText prevButton {
    "Previous sound",
    "Sonido anterior"
};

// Counterpart of prevButton. Neither text says what happens at the ends of the list, so neither
// depends on whether stepping wraps round there.
inline constexpr TipText nextButton {
    "Next sound",
    "Sonido siguiente"
};

// Single quotes set off the nickname inside the text because a double quote would end the literal
// unless escaped. The last sentence explains the off position, which a switch's label alone does
// not.
inline constexpr TipText ladderButton {
    "DAC distortion of the first Mega Drive model (the 'ladder effect'): a bit of grit on quiet sounds. Off = the cleaner later models.",
    "Distorsión del DAC de la primera Mega Drive (el 'ladder effect'): un poco de suciedad en los sonidos bajos. Apagado = los modelos posteriores, más limpios."
};

// Header knobs (the tips go on the knobs' sliders).
inline constexpr TipText gainKnob {
    "Output level, -24 to +18 dB.",
    "Volumen de salida, -24 a +18 dB."
};

// The limits 0 and 12 are plain text and are not read from the parameter. If its range changes,
// both strings have to be edited.
inline constexpr TipText bendKnob {
    "Pitch bend range in semitones (0 to 12).",
    "Rango del pitch bend en semitonos (0 a 12)."
};

// ALGORITHM panel.
inline constexpr TipText algorithmSelector {
    "Algorithm: how the 4 operators connect. Red boxes are heard; the others change their timbre (FM). Algorithm 1 chains everything (brightest), 8 adds the four (organ).",
    "Algoritmo: cómo se conectan los 4 operadores. Los cuadraditos rojos se escuchan; los otros les cambian el timbre (FM). El 1 encadena todo (lo más brillante), el 8 suma los cuatro (órgano)."
};

// The eight settings match the chip's three-bit feedback field, which shares register $B0 with the
// algorithm. 0 is no feedback at all, which is why the text starts from a pure tone.
inline constexpr TipText feedbackKnob {
    "Feedback of operator 1 on itself, 0 to 7. Turns a pure tone into a saw and, at the top, into noise. THE Mega Drive sound.",
    "Realimentación del operador 1 sobre sí mismo, 0 a 7. Convierte un tono puro en una sierra y, al máximo, en ruido. EL sonido de la Mega Drive."
};

// LFO panel.
inline constexpr TipText lfoOnButton {
    "Turns the chip's single LFO on (shared by the whole chip).",
    "Prende el único LFO del chip (lo comparte todo el chip)."
};

// The chip selects its LFO rate with three bits, which gives the 8 in the text. The rates
// themselves are not listed, so this tip does not have to repeat the entries of the box.
inline constexpr TipText lfoRateBox {
    "LFO speed: the 8 rates the chip offers.",
    "Velocidad del LFO: las 8 que ofrece el chip."
};

// The four depths are the chip's settings 0 to 3 in order, so setting 2 is 5.9 dB. Spanish writes
// decimals with a comma, so its list is separated by semicolons; with commas, "0, 1,4, 5,9" would
// be hard to read. The depth has no effect on an operator whose AM is off, hence the pointer to
// that button.
inline constexpr TipText amsKnob {
    "AMS - tremolo depth: 0, 1.4, 5.9 or 11.8 dB. Only on operators with AM lit.",
    "AMS - profundidad del trémolo: 0; 1,4; 5,9 u 11,8 dB. Solo en los operadores con AM prendido."
};

// The depth does not grow evenly over the settings: 6 gives about 40 cents and 7 about 80. The
// text therefore names only the top value and does not suggest a fixed number of cents per step.
inline constexpr TipText pmsKnob {
    "PMS - vibrato depth, 0 to 7 (up to about 80 cents).",
    "PMS - profundidad del vibrato, 0 a 7 (hasta unos 80 centésimos)."
};

// CHIP REGISTERS panel.
inline constexpr TipText registerView {
    "The bytes this sound writes into the chip, live (channel 1). The same values a Mega Drive game would send.",
    "Los bytes que este sonido le escribe al chip, en vivo (canal 1). Los mismos valores que mandaría un juego de Mega Drive."
};

// The header button that opens the cartridge shelf.
inline constexpr TipText shelfButton {
    "Browse the factory sounds as a shelf of cartridges, one per family.",
    "Recorrer los sonidos de fábrica como una góndola de cartuchos, uno por familia."
};

// The rows of the performance screen, top to bottom: mode, channel 6, channel 3, PSG, sustain
// pedal, CC map, velocity, voice mode, glide, stereo. The screen shows the tip of the row under
// the mouse.
inline constexpr std::array<TipText, 10> performanceRows { {
    { "Mode: POLY plays one sound on all six chip channels. MULTI gives MIDI channels 1 to 6 each their own sound on their own chip channel, like a game's music driver. GM plays General MIDI songs: all 16 MIDI channels share the voices, each with its program, and MIDI 10 plays the drums. See them with GM...",
      "Modo: POLY toca un solo sonido con los seis canales del chip. MULTI le da a cada canal MIDI del 1 al 6 su propio sonido en su propio canal del chip, como el driver de música de un juego. GM toca canciones General MIDI: los 16 canales MIDI comparten las voces, cada uno con su programa, y el MIDI 10 toca la batería. Se ven en GM..." },
    { "Channel 6: FM plays it like the others. DRUMS turns it into the chip's 8-bit DAC and plays the drum kit from MIDI channel 10 (or 6). Set the pads with DRUMS...",
      "Canal 6: FM lo toca como a los demás. DRUMS lo convierte en el DAC de 8 bits del chip y toca la batería desde el canal MIDI 10 (o el 6). Los pads se eligen en DRUMS..." },
    { "Channel 3: SPECIAL lets its four operators play their own notes (operators 1 to 3 from MIDI channels 11, 12 and 13, operator 4 from channel 3), for chords and noisy effects. NORMAL = one pitch, as every other channel.",
      "Canal 3: SPECIAL deja que sus cuatro operadores toquen cada uno su nota (los operadores 1 a 3 desde los canales MIDI 11, 12 y 13, el 4 desde el canal 3), para acordes y efectos ruidosos. NORMAL = una sola altura, como los demás canales." },
    { "PSG: the console's second chip, three square-wave tones on MIDI channels 7 to 9 and a noise channel on MIDI 10 (while channel 6 plays FM). Set their sounds with PSG...",
      "PSG: el segundo chip de la consola, tres tonos de onda cuadrada en los canales MIDI 7 a 9 y un canal de ruido en el MIDI 10 (mientras el canal 6 toca FM). Sus sonidos se eligen en PSG..." },
    { "Sustain pedal (CC 64): while it is down, released notes keep sounding. OFF = the pedal is ignored.",
      "Pedal de sustain (CC 64): mientras está apretado, las notas soltadas siguen sonando. OFF = el pedal no hace nada." },
    { "MIDI controller map: COMMUNITY lets controllers change the sound with the numbers Mega Drive musicians share, stereo included. OFF = controllers leave it alone.",
      "Mapa de controladores MIDI: COMMUNITY deja que los controladores cambien el sonido con la numeración que comparten los músicos de Mega Drive, el estéreo incluido. OFF = no lo tocan." },
    { "Velocity: how much softer a gently played note sounds, 0 to 100 %. 0 = every note at full level, as the chip plays by itself.",
      "Velocidad: cuánto más suave suena una nota tocada despacio, 0 a 100 %. 0 = todas las notas al máximo, como suena el chip solo." },
    { "Voice mode: POLY plays chords; MONO one note at a time; LEGATO one note too, but a key pressed before the last is let go does not restart the envelope.",
      "Modo de voces: POLY toca acordes; MONO una nota por vez; LEGATO también una, pero una tecla apretada antes de soltar la anterior no vuelve a arrancar la envolvente." },
    { "Glide: how long MONO and LEGATO notes slide to the new pitch, 0 to 5000 ms, whatever the interval. 0 = they jump straight to it.",
      "Portamento: cuánto tardan las notas en MONO y LEGATO en deslizarse a la nueva altura, 0 a 5000 ms, sea cual sea el intervalo. 0 = saltan directo." },
    { "Stereo: which speakers the chip channel plays through. OFF mutes it. With the COMMUNITY map a MIDI controller can change it too.",
      "Estéreo: por qué parlantes suena el canal del chip. OFF lo silencia. Con el mapa COMMUNITY también lo cambia un controlador MIDI." },
} };

// The rest of the performance screen: the part list of MULTI mode and the drum kit button.
inline constexpr TipText performancePartList {
    "A part: MIDI channel n plays chip channel n with this sound. Click to pick it: the whole window then edits its sound. The lamp lights while it plays. Drop a sound file here to load it into this part.",
    "Una parte: el canal MIDI n toca el canal n del chip con este sonido. Hacé clic para elegirla: toda la ventana pasa a editar su sonido. La luz se prende mientras suena. Soltá acá un archivo de sonido para cargarlo en esta parte."
};

// The leading M is the letter of the button, kept in the Spanish text although "silencio" does not
// begin with it. Spanish tips address the reader as "vos" (volvé, hacé, elegí), so new ones should
// follow that form.
inline constexpr TipText performanceMute {
    "M - mute: silences this part until you click again.",
    "M - silencio: calla esta parte hasta que vuelvas a hacer clic."
};

// States a rule about the whole group, not just this button: with parts 2 and 5 soloed, parts 1,
// 3, 4 and 6 are silent. With no solo set, the rule does not apply.
inline constexpr TipText performanceSolo {
    "S - solo: while any part is soloed, only the soloed parts play.",
    "S - solo: mientras haya alguna parte en solo, suenan solamente las que están en solo."
};

// The count of nine is written out in words in both languages, so it has to be changed by hand if
// the number of pads does.
inline constexpr TipText performanceDrums {
    "The drum kit of channel 6: nine pads, each with a built-in sound or a WAV of your own.",
    "La batería del canal 6: nueve pads, cada uno con su sonido de fábrica o un WAV tuyo."
};

// The four parts are the three square-wave tones and the noise channel, the same set that the PSG
// row of performanceRows describes.
inline constexpr TipText performancePsg {
    "The PSG's four parts: their sounds, envelopes, mute and solo.",
    "Las cuatro partes del PSG: sus sonidos, envolventes, silencio y solo."
};

// Sums up what the gm constants further down explain one by one: channel, voices, mute, solo and
// bank. A control added to that screen may need a mention here as well.
inline constexpr TipText performanceGm {
    "General MIDI mode's sixteen channels: what each plays, the voices in use, mute and solo, and the WOPN bank.",
    "Los dieciséis canales del modo General MIDI: qué toca cada uno, las voces en uso, silencio y solo, y el banco WOPN."
};

// Added to the tip of velocity, voice mode, glide and stereo while MULTI is on.
inline constexpr TipText performancePartRows {
    "In MULTI this sets the selected part only (PART n); pick another in the list on the right.",
    "En MULTI esto cambia solamente la parte elegida (PART n); elegí otra en la lista de la derecha."
};

// The drum screen: each pad, and the line that states what a pad accepts.
inline constexpr TipText drumPad {
    "A drum pad and the General MIDI note that plays it. Drop a WAV file on it to replace its sound; right-click to load one or to go back to the built-in sound.",
    "Un pad de batería y la nota General MIDI que lo toca. Soltá un archivo WAV encima para reemplazar su sonido; con clic derecho cargás uno o volvés al sonido de fábrica."
};

// Two seconds at 13,317 Hz come to 26,634 samples, one byte each at 8 bits. The separator differs
// on purpose: English groups thousands with a comma and Spanish with a point, so copying the
// number from one text to the other would make it read as about thirteen.
inline constexpr TipText drumLimits {
    "A pad takes any WAV up to 2 seconds; the chip plays it as 8-bit samples at 13,317 Hz, mixed to mono, which gives the crunchy console sound.",
    "Un pad acepta cualquier WAV de hasta 2 segundos; el chip lo toca como muestras de 8 bits a 13.317 Hz, en mono, y de ahí sale el sonido crocante de consola."
};

// The PSG screen: a part's panel, its sound box, its envelope picture and its settings in the
// order the screen shows them: attack, decay, sustain, release, velocity, frames, noise, rate.
inline constexpr TipText psgPart {
    "A PSG part and the MIDI channel that plays it, one note at a time (the latest key wins). The lamp lights while it sounds.",
    "Una parte del PSG y el canal MIDI que la toca, de a una nota (gana la última tecla). La luz se prende mientras suena."
};

// Mentions both ways of choosing a sound because a program change can alter what the box shows
// without a click.
inline constexpr TipText psgSound {
    "The part's sound: click for the built-in ones. A MIDI program change on the part's channel picks them too.",
    "El sonido de la parte: hacé clic para ver los de fábrica. También se eligen con un program change MIDI en el canal de la parte."
};

// The chip's volume has 15 steps of 2 dB from full level down to silence. A fade of one step per
// frame therefore lasts 15 frames: 250 ms at 60 Hz, or 300 ms at 50 Hz. That is why the picture is
// a staircase and not a smooth curve.
inline constexpr TipText psgEnvelope {
    "The volume envelope as the chip plays it: one step per video frame, 2 dB a step. The dotted line is where the key goes up.",
    "La envolvente de volumen tal como la toca el chip: un escalón por cuadro de video, 2 dB por escalón. La línea punteada es donde se suelta la tecla."
};

// Found by position, so an entry moved here must move on the screen too: 0 is attack, 3 release, 7
// rate. The outer braces belong to std::array and the inner ones to the array inside it. A ninth
// entry would not compile, but a missing one would, leaving null pointers at the end. The -30 in
// the sustain text is 15 steps of 2 dB, the chip's silent setting. Choices in capitals, such as
// WHITE and TONE 3, stay untranslated so that both languages name them alike.
inline constexpr std::array<TipText, 8> psgControls { {
    { "Attack: how long the note takes to rise from silence to full level, in milliseconds. 0 = at once.",
      "Ataque: cuánto tarda la nota en subir del silencio al máximo, en milisegundos. 0 = de una." },
    { "Decay: how long it takes to fall from full level to the sustain level, in milliseconds.",
      "Caída: cuánto tarda en bajar del máximo al nivel de sostén, en milisegundos." },
    { "Sustain: the level held while the key is down, in dB below full level (2 dB steps; -30 = silent).",
      "Sostén: el nivel que se mantiene con la tecla apretada, en dB por debajo del máximo (escalones de 2 dB; -30 = silencio)." },
    { "Release: how long the note takes to fade out after the key goes up, in milliseconds.",
      "Suelta: cuánto tarda la nota en apagarse al soltar la tecla, en milisegundos." },
    { "Velocity: how much softer a gently played note sounds, in whole 2 dB steps. 0 % = every note at full level.",
      "Velocidad: cuánto más suave suena una nota tocada despacio, en escalones de 2 dB. 0 % = todas al máximo." },
    { "Frames: the envelope steps once per video frame, 60 Hz as on NTSC consoles or 50 Hz as on PAL ones.",
      "Cuadros: la envolvente avanza una vez por cuadro de video, 60 Hz como en las consolas NTSC o 50 Hz como en las PAL." },
    { "Noise: WHITE hisses (hi-hats, snares, explosions); PERIODIC buzzes with a pitch of its own.",
      "Ruido: WHITE sisea (hi-hats, redoblantes, explosiones); PERIODIC zumba con una altura propia." },
    { "Rate: how fast the noise runs, HIGH, MID or LOW, or TONE 3, where it follows the note played (tone 3 then stays silent).",
      "Velocidad del ruido: HIGH, MID o LOW, o TONE 3, donde sigue la nota tocada (el tono 3 queda mudo)." },
} };


// The General MIDI screen.
inline constexpr TipText gmChannel {
    "A MIDI channel in GM mode: its program (a program change on the channel picks it) and the sound that plays it. The lamp lights while it sounds. MIDI 10 is the percussion.",
    "Un canal MIDI en modo GM: su programa (lo elige un program change en el canal) y el sonido que lo toca. La luz se prende mientras suena. El MIDI 10 es la percusión."
};

// Differs from performanceMute by promising that the state is saved with the project. The promise
// has to stay true if the saved state changes, or the sentence has to go from both texts.
inline constexpr TipText gmMute {
    "M - mute: silences this MIDI channel until you click again. Saved with the project.",
    "M - silencio: calla este canal MIDI hasta que vuelvas a hacer clic. Se guarda con el proyecto."
};

// Unlike the mute tip, this one says nothing about being saved. The rule is the one given for
// parts, here across sixteen channels: a single soloed channel silences the other fifteen.
inline constexpr TipText gmSolo {
    "S - solo: while any channel is soloed, only the soloed channels play.",
    "S - solo: mientras haya algún canal en solo, suenan solamente los que están en solo."
};

// Up to nine voices are shared: six FM channels and three squares. With the drums on, channel 3 in
// its special mode and the PSG off, only four remain, FM 1, 2, 4 and 5. As an example of the
// stealing rule, if one channel holds four notes and another three, the oldest of the four gives
// way, even when a note of the other channel is older. Changing how voices are assigned means
// changing this text.
inline constexpr TipText gmVoices {
    "The voices the channels share: FM channels 1 to 6 and, with the PSG on, its three squares. A lamp lights while a note holds it. When all are busy, a new note takes the oldest note of the channel holding the most. A greyed voice is out of reach: channel 6 while the drums are on, channel 3 in its special mode, the squares while the PSG is off.",
    "Las voces que comparten los canales: los canales FM 1 a 6 y, con el PSG prendido, sus tres cuadradas. La luz se prende mientras una nota la ocupa. Si están todas ocupadas, una nota nueva le saca la más vieja al canal que tiene más. Una voz en gris no está al alcance: el canal 6 con la batería prendida, el canal 3 en su modo especial, las cuadradas con el PSG apagado."
};

// Names the two possible sources; the next two constants describe the actions that switch between
// them. It also tells the user that the bank travels inside the project, so the original file is
// not needed to reopen it.
inline constexpr TipText gmBank {
    "Where the programs' sounds come from: the built-in General MIDI map, or a WOPN bank, which is saved inside the project.",
    "De dónde salen los sonidos de los programas: el mapa General MIDI de fábrica, o un banco WOPN, que se guarda dentro del proyecto."
};

// Gives the extension in brackets because WOPN names the format and .wopn is what the user looks
// for in a file dialog. "In place of" matters: the bank replaces the built-in map and is not added
// to it.
inline constexpr TipText gmOpenBank {
    "Open a WOPN bank (.wopn): its instruments play the General MIDI programs in place of the built-in map.",
    "Abrir un banco WOPN (.wopn): sus instrumentos tocan los programas General MIDI en lugar del mapa de fábrica."
};

// The reverse of gmOpenBank. Both texts use the same name for the built-in map, so the user can
// tell that this returns to the state before a bank was opened.
inline constexpr TipText gmBuiltIn {
    "Go back to the built-in General MIDI map, leaving the bank.",
    "Volver al mapa General MIDI de fábrica, dejando el banco."
};


// The nine knobs of every operator, in the order AR, D1R, SL, D2R, RR, TL, KS, MUL, DT. The
// texts do not name the operator, so all four panels share them.
inline constexpr std::array<TipText, 9> operatorKnobs { {
    { "AR - attack rate, 0 to 31: how fast the sound appears. 31 = instant, low values = slow fade-in (strings, pads).",
      "AR - ataque, 0 a 31: qué tan rápido aparece el sonido. 31 = instantáneo, valores bajos = entra despacio (cuerdas, colchones)." },
    { "D1R - first decay, 0 to 31: how fast it falls after the attack, down to SL.",
      "D1R - primera caída, 0 a 31: qué tan rápido baja después del ataque, hasta el nivel SL." },
    { "SL - sustain level, 0 to 15: where the first decay stops. 0 = stays at full level, 15 = falls almost to silence.",
      "SL - nivel de sostén, 0 a 15: dónde se frena la primera caída. 0 = queda al máximo, 15 = cae casi al silencio." },
    { "D2R - second decay, 0 to 31: keeps falling while the key is held. 0 = holds forever (organ).",
      "D2R - segunda caída, 0 a 31: sigue bajando mientras tenés la tecla apretada. 0 = se mantiene para siempre (órgano)." },
    { "RR - release, 0 to 15: how long it rings after you let go of the key. Low = long tail.",
      "RR - suelta, 0 a 15: cuánto sigue sonando al soltar la tecla. Bajo = cola larga." },
    { "TL - total level, 0 to 127: 0 is loudest, 127 is silent. On an operator that modulates, this is the brightness.",
      "TL - volumen, 0 a 127: 0 es lo más fuerte, 127 es mudo. En un operador que modula, esto es el brillo." },
    { "KS - key scale, 0 to 3: higher notes get faster envelopes, like a real piano.",
      "KS - escala de teclado, 0 a 3: las notas agudas tienen envolventes más rápidas, como un piano de verdad." },
    { "MUL - frequency multiplier, 0 to 15 (0 = half). On modulators: 1 warm, 2 hollow, odd values like 7 or 11 give bells and metal.",
      "MUL - multiplicador de frecuencia, 0 a 15 (0 = la mitad). En los que modulan: 1 cálido, 2 hueco, impares como 7 u 11 dan campanas y metal." },
    { "DT - detune, -3 to +3: a tiny pitch shift. Detuning two operators against each other makes the sound wider.",
      "DT - desafinado, -3 a +3: corre apenas la afinación. Desafinar dos operadores entre sí ensancha el sonido." },
} };

// The other controls of every operator panel.
inline constexpr TipText envelope {
    "Envelope of this operator: how its level moves in time (attack, decays, release). The higher it starts, the louder (TL).",
    "Envolvente de este operador: cómo se mueve su nivel en el tiempo (ataque, caídas, suelta). Más arriba empieza, más fuerte (TL)."
};

// One half of a pair with amsKnob: this button picks which operators take part, the knob sets one
// depth for them. Either alone gives no tremolo, so each text points to the other control.
inline constexpr TipText amButton {
    "AM: this operator follows the LFO tremolo (set its depth with AMS).",
    "AM: este operador sigue el trémolo del LFO (la profundidad se elige con AMS)."
};

// Describes the shapes in words because the chip's own term says little to a musician. The
// register view lists the same setting under SSG-EG in its $9x row, so the abbreviation is kept at
// the start of both texts to let the two be matched.
inline constexpr TipText ssgBox {
    "SSG-EG: repeating envelopes of the chip (saw, triangle, one-shot). Great for pulsing pads and weird textures.",
    "SSG-EG: envolventes que se repiten, propias del chip (sierra, triángulo, una vez). Sirven para colchones que laten y texturas raras."
};

} // namespace tipTexts
