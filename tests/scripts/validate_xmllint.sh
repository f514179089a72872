#!/usr/bin/env bash
# Cross-checks `quillbook-cli validate` against xmllint on the same files:
# every carried schema must compile in xmllint, and for each test file and
# data type both tools must give the same verdict and name the same lines.
# When Debian's python3-xmlschema is installed (an XSD implementation of its
# own, not libxml2), its verdicts must agree as well.
# The files are the fixtures of tests/data/validation plus variants of the
# valid ones with one fault each. Files with a DOCTYPE are left out: we refuse
# them by policy, xmllint reads them.
# Usage: validate_xmllint.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:?build dir}" && pwd)"
here="$(cd "$(dirname "$0")/.." && pwd)"
cli="$build/quillbook-cli"
schemas="$here/../src/validation/schemas"
data="$here/data/validation"
command -v xmllint >/dev/null || { echo "xmllint not installed"; exit 77; }
command -v iconv >/dev/null || { echo "iconv not installed"; exit 77; }
[ -x "$cli" ] || { echo "no $cli"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A valid 5.04 / 5.08 fixture with one substitution (UTF-8 sed expression),
# written back in windows-1251.
variant() {  # name source sed-expression
    if ! iconv -f cp1251 -t utf-8 "$data/$2" | sed -e "$3" | iconv -f utf-8 -t cp1251 > "$work/$1.xml"; then
        fail "variant $1 not made"
    elif cmp -s "$data/$2" "$work/$1.xml"; then
        fail "variant $1 is the same as $2"
    fi
}
variant v504_no_opcode book_504_valid.xml '0,/<КодВидОпер>01<\/КодВидОпер>/s///'
variant v504_opcode_14 book_504_valid.xml 's/<КодВидОпер>18</<КодВидОпер>14</'
variant v504_inn_short book_504_valid.xml 's/ИННЮЛ="7702345678"/ИННЮЛ="770234567"/'
variant v504_inn_zero book_504_valid.xml 's/ИННЮЛ="7702345678"/ИННЮЛ="0002345678"/'
variant v504_kpp_lower book_504_valid.xml 's/КПП="7703AB001"/КПП="7703ab001"/'
variant v504_okv_2 book_504_valid.xml 's/ОКВ="840"/ОКВ="84"/'
variant v504_corr_1000 book_504_valid.xml 's/НомКорр="0"/НомКорр="1000"/'
variant v504_flag_2 book_504_valid.xml 's/НомКорр="0"/НомКорр="1" ПризнСвед9="2"/'
variant v504_three_decimals book_504_valid.xml 's/СтоимПродСФ="11800"/СтоимПродСФ="11800.005"/'
variant v504_row_zero book_504_valid.xml 's/НомерПор="1"/НомерПор="0"/'
variant v504_two_agents book_504_valid.xml 's|<СвПос>|<СвПос><СведИП ИННФЛ="500100732259"/></СвПос><СвПос>|'
variant v504_paydoc_no_date book_504_valid.xml 's/ ДатаДокПдтвОпл="31.12.2016"//'
variant v504_order book_504_valid.xml 's|<КодВидОпер>28</КодВидОпер>||; s|<ДокПдтвОпл \(.*\)/>|<ДокПдтвОпл \1/><КодВидОпер>28</КодВидОпер>|'
variant v504_no_book book_504_valid.xml '/<КнигаПрод /,/<\/КнигаПрод>/d'
variant v504_empty_book book_504_valid.xml '/<КнПродСтр /,/<\/КнПродСтр>/d'
variant v504_leap_1900 book_504_valid.xml 's/29.02.2016/29.02.1900/'
variant v504_leap_2017 book_504_valid.xml 's/29.02.2016/29.02.2017/'
variant v504_kpp_cyrillic book_504_valid.xml 's/КПП="7703AB001"/КПП="7703АВ001"/'
variant v504_date_31_04 book_504_valid.xml 's/31.03.2017/31.04.2017/'
variant v504_innfl_11 book_504_valid.xml 's/ИННФЛ="500100732259"/ИННФЛ="50010073225"/'
variant v504_empty_number book_504_valid.xml 's/НомСчФПрод="16"/НомСчФПрод=""/'
variant v504_program_41 book_504_valid.xml 's/ВерсПрог="Бухгалтерия 3.0"/ВерсПрог="Бухгалтерия предприятия, редакция 3.0.150.2"/'
variant v504_sum_exponent book_504_valid.xml 's/СтоимПродСФ18="10000"/СтоимПродСФ18="1E4"/'
variant v504_sum_signed book_504_valid.xml 's/СтоимПродСФ18="10000"/СтоимПродСФ18="-10000.50"/'
variant v504_namespace book_504_valid.xml 's/<Файл /<Файл xmlns="urn:fns" /'
variant v508_opcode_99 book_508_valid.xml 's/<КодВидОпер>33</<КодВидОпер>99</'
variant v508_opcode_1 book_508_valid.xml 's/<КодВидОпер>33</<КодВидОпер>1</'
variant v508_no_invoice_date book_508_valid.xml 's/ ДатаСчФПрод="15.01.2025"//'
variant v508_no_invoice_number book_508_valid.xml 's/ НомСчФПрод="125"//'
variant v508_reg_extra_attr book_508_valid.xml 's/ОКЕИ="796"/ОКЕИ="796" ЕдИзм="шт"/'
variant v508_goods_code_twice book_508_valid.xml 's|<КодВидТовар>8471300000</КодВидТовар>|&<КодВидТовар>8471</КодВидТовар>|'
variant v508_goods_before_reg book_508_valid.xml 's|<СвРегНом \(.*\)/>|<КодВидТовар>1</КодВидТовар><СвРегНом \1/>|'
variant v508_quantity_text book_508_valid.xml 's/КолТовПросл="10"/КолТовПросл="десять"/'
variant v508_tax20_bad additional_508_valid.xml 's/СумНДССФ20="3000"/СумНДССФ20="3 000"/'
variant v508_version_507 book_508_valid.xml 's/ВерсФорм="5.08"/ВерсФорм="5.07"/'
variant v508_book_totals20_dl additional_508_valid.xml 's/ИтСтПродКПр18="0"/ИтСтПродКПр20="5" СумНДСИтКПр20="1" ИтСтПродКПр18="0"/'
for f in "$data"/*.xml; do
    grep -q DOCTYPE "$f" || cp "$f" "$work/"
done

# xmllint compiles every carried schema (exit 5 would be a schema error).
for s in "$schemas"/*.xsd; do
    xmllint --noout --nonet --schema "$s" "$data/book_504_valid.xml" >/dev/null 2>&1
    [ $? -eq 5 ] && fail "xmllint cannot compile $(basename "$s")"
done

for f in "$work"/*.xml; do
    if iconv -f cp1251 -t utf-8 "$f" | grep -q 'ВерсФорм="5.08"'; then version=08; else version=04; fi
    for type in book additional; do
        if [ $type = book ]; then schema="$schemas/NO_NDS.9_1_003_03_05_${version}_01.xsd"
        else schema="$schemas/NO_NDS.91_1_003_04_05_${version}_01.xsd"; fi
        lint_out="$(xmllint --noout --nonet --schema "$schema" "$f" 2>&1)"
        lint=$?
        ours_out="$("$cli" validate "$f" --type $type 2>&1)"
        ours=$?
        checks=$((checks + 1))
        printf '%s\t%s\t%s\n' "$f" "$schema" "$([ $ours -eq 0 ] && echo valid || echo invalid)" >> "$work/ours.tsv"
        name="$(basename "$f") --type $type"
        case $lint in
            0) [ $ours -eq 0 ] || fail "$name: xmllint valid, quillbook exit $ours"$'\n'"$ours_out" ;;
            1|3|4) [ $ours -eq 1 ] || fail "$name: xmllint invalid ($lint), quillbook exit $ours"$'\n'"$lint_out" ;;
            *) fail "$name: xmllint exit $lint"$'\n'"$lint_out"; continue ;;
        esac
        # The same lines are named: every line of a schema error; for a file
        # that is not well-formed, the first error (we stop there).
        lint_lines="$(printf '%s\n' "$lint_out" | sed -n 's/^[^:]*\.xml:\([0-9]\+\): .*/\1/p')"
        if printf '%s\n' "$lint_out" | grep -q 'parser error'; then lint_lines="$(printf '%s\n' "$lint_lines" | head -1)"; fi
        lint_lines="$(printf '%s\n' "$lint_lines" | sort -un | tr '\n' ' ')"
        ours_lines="$(printf '%s\n' "$ours_out" | sed -n 's/.*Строка \([0-9]\+\): .*/\1/p' | sort -un | tr '\n' ' ')"
        if [ $lint -ne 0 ] && [ "$lint_lines" != "$ours_lines" ]; then
            fail "$name: lines differ: xmllint [$lint_lines] quillbook [$ours_lines]"$'\n'"$lint_out"$'\n'"$ours_out"
        fi
    done
done

# A second XSD implementation on the same pairs.
if /usr/bin/python3 -c 'import xmlschema' 2>/dev/null; then
    /usr/bin/python3 - "$work/ours.tsv" > "$work/xmlschema.out" <<'PY'
import os, sys, xmlschema
# Known faults of the other implementation, not of ours: xmlschema 1.10
# accepts a space inside an xs:decimal ("3 000"), which XSD does not allow.
KNOWN = {"v508_tax20_bad.xml"}
schemas = {}
for line in open(sys.argv[1], encoding="utf-8"):
    f, s, ours = line.rstrip("\n").split("\t")
    if s not in schemas:
        schemas[s] = xmlschema.XMLSchema10(s)
    try:
        theirs = "valid" if schemas[s].is_valid(f) else "invalid"
    except Exception:  # not well-formed
        theirs = "invalid"
    if theirs != ours and os.path.basename(f) not in KNOWN:
        print(f"{f} against {s}: xmlschema {theirs}, quillbook {ours}")
PY
    if [ -s "$work/xmlschema.out" ]; then fail "xmlschema disagrees:"$'\n'"$(cat "$work/xmlschema.out")"; fi
    echo "xmlschema (Python) compared on the same $checks pairs"
else
    echo "python3-xmlschema not installed: second implementation not compared"
fi

# Exit statuses of the check itself.
"$cli" validate "$work/no-such-file.xml" >/dev/null 2>&1; rc=$?
[ $rc -eq 3 ] || fail "missing file: exit $rc, expected 3"
"$cli" validate "$data/book_504_valid.xml" --type other >/dev/null 2>&1; rc=$?
[ $rc -eq 2 ] || fail "unknown type: exit $rc, expected 2"
"$cli" validate >/dev/null 2>&1; rc=$?
[ $rc -eq 2 ] || fail "no file: exit $rc, expected 2"

echo "$checks verdicts compared, $failures failed"
[ $failures -eq 0 ]
