/* Reads a VCF file with Evolution's vCard parser (libebook-contacts) and prints every card as one
 * line of JSON: a list of properties, each {"group", "name", "params": {NAME: [values]}, "values":
 * [decoded values]}. The end-to-end tests compare this with what python3-vobject reads, so that two
 * independent readers check every card form written.
 *
 * Usage: evcard_dump FILE.vcf
 */
#include <libebook-contacts/libebook-contacts.h>
#include <stdio.h>
#include <string.h>

static void print_json_string(const char* text) {
    putchar('"');
    for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p; ++p) {
        if (*p == '"' || *p == '\\') printf("\\%c", *p);
        else if (*p < 0x20) printf("\\u%04x", *p);
        else putchar(*p);
    }
    putchar('"');
}

static void print_strings(GList* values) {
    putchar('[');
    for (GList* v = values; v; v = v->next) {
        print_json_string((const char*)v->data);
        if (v->next) putchar(',');
    }
    putchar(']');
}

static void print_card(const char* text) {
    EVCard* card = e_vcard_new_from_string(text);
    putchar('[');
    for (GList* a = e_vcard_get_attributes(card); a; a = a->next) {
        EVCardAttribute* attr = (EVCardAttribute*)a->data;
        printf("{\"group\":");
        print_json_string(e_vcard_attribute_get_group(attr));
        printf(",\"name\":");
        print_json_string(e_vcard_attribute_get_name(attr));
        printf(",\"params\":{");
        for (GList* p = e_vcard_attribute_get_params(attr); p; p = p->next) {
            EVCardAttributeParam* param = (EVCardAttributeParam*)p->data;
            print_json_string(e_vcard_attribute_param_get_name(param));
            putchar(':');
            print_strings(e_vcard_attribute_param_get_values(param));
            if (p->next) putchar(',');
        }
        printf("},\"values\":");
        print_strings(e_vcard_attribute_get_values(attr));
        putchar('}');
        if (a->next) putchar(',');
    }
    printf("]\n");
    g_object_unref(card);
}

int main(int argc, char** argv) {
    gchar* text = NULL;
    gsize length = 0;
    if (argc != 2 || !g_file_get_contents(argv[1], &text, &length, NULL)) {
        fprintf(stderr, "usage: evcard_dump FILE.vcf\n");
        return 2;
    }
    /* One card after another: each from its BEGIN:VCARD line to the END:VCARD line after it. */
    const char* p = text;
    while ((p = strstr(p, "BEGIN:VCARD")) != NULL) {
        const char* end = strstr(p, "END:VCARD");
        if (!end) break;
        end += strlen("END:VCARD");
        gchar* card = g_strndup(p, (gsize)(end - p));
        print_card(card);
        g_free(card);
        p = end;
    }
    g_free(text);
    return 0;
}
